#include "tools/pavoreport/attempt_chart.h"

#include <cstdio>

#include "tools/pavoreport/report_text.h"

namespace report {
namespace {

constexpr int kWidth = 124, kHeight = 36;
constexpr int kBase = 34;       // y of a 0 % bar's foot
constexpr double kScale = 0.3;  // pixels per percent
constexpr int kBarWidth = 18, kBarStep = 24, kLeft = 4;

int Top(int percent) { return kBase - static_cast<int>(percent * kScale + 0.5); }

}  // namespace

std::string AttemptChartSvg(const std::vector<Attempt>& attempts, int passMark) {
  char text[256];
  std::snprintf(text, sizeof text,
                "<svg class=\"chart\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" role=\"img\">",
                kWidth, kHeight, kWidth, kHeight);
  std::string svg = text;
  for (size_t i = 0; i < attempts.size(); ++i) {
    const Attempt& a = attempts[i];
    int top = Top(a.percent);
    std::snprintf(text, sizeof text,
                  "<rect class=\"%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" data-percent=\"%d\">"
                  "<title>%s %d%%</title></rect>",
                  a.percent >= passMark ? "bar-pass" : "bar-fail", kLeft + kBarStep * static_cast<int>(i), top,
                  kBarWidth, kBase - top + 1, a.percent, IsoDate(a.date).c_str(), a.percent);
    svg += text;
  }
  std::snprintf(text, sizeof text,
                "<line class=\"pass-line\" x1=\"0\" x2=\"%d\" y1=\"%d\" y2=\"%d\"/>"
                "<line class=\"axis\" x1=\"0\" x2=\"%d\" y1=\"%d\" y2=\"%d\"/></svg>",
                kWidth, Top(passMark), Top(passMark), kWidth, kBase + 1, kBase + 1);
  return svg + text;
}

}  // namespace report
