#include "tools/pavoreport/attempt_chart.h"

#include "tools/pavoreport/report_text.h"

namespace report {
namespace {

constexpr int kWidth = 124, kHeight = 36;
constexpr int kBase = 34;       // y of a 0 % bar's foot
constexpr double kScale = 0.3;  // pixels per percent
// The fifth bar spans x = 100 to 118; a sixth would start at 124, the right edge.
constexpr int kBarWidth = 18, kBarStep = 24, kLeft = 4;

// SVG's y grows downward, and adding 0.5 rounds to the nearest pixel: 72 % gives 21.6, so 22
// pixels and y = 12.
int Top(int percent) { return kBase - static_cast<int>(percent * kScale + 0.5); }

}  // namespace

std::string AttemptChartSvg(const std::vector<Attempt>& attempts, int passMark) {
  using std::to_string;
  std::string svg = "<svg class=\"chart\" width=\"" + to_string(kWidth) + "\" height=\"" +
                    to_string(kHeight) + "\" viewBox=\"0 0 " + to_string(kWidth) + " " +
                    to_string(kHeight) + "\" role=\"img\">";
  for (size_t i = 0; i < attempts.size(); ++i) {
    const Attempt& a = attempts[i];
    int top = Top(a.percent);
    svg += "<rect class=\"";
    svg += a.percent >= passMark ? "bar-pass" : "bar-fail";
    svg += "\" x=\"" + to_string(kLeft + kBarStep * static_cast<int>(i)) + "\" y=\"" +
           to_string(top) + "\" width=\"" + to_string(kBarWidth) + "\" height=\"" +
           to_string(kBase - top + 1) + "\" data-percent=\"" + to_string(a.percent) + "\"><title>" +
           IsoDate(a.date) + " " + to_string(a.percent) + "%</title></rect>";
  }
  std::string pass = to_string(Top(passMark)), base = to_string(kBase + 1),
              width = to_string(kWidth);
  return svg + "<line class=\"pass-line\" x1=\"0\" x2=\"" + width + "\" y1=\"" + pass + "\" y2=\"" +
         pass + "\"/><line class=\"axis\" x1=\"0\" x2=\"" + width + "\" y1=\"" + base + "\" y2=\"" +
         base + "\"/></svg>";
}

}  // namespace report
