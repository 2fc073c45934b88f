// The web server's own rules: its command line, who may connect (token, origin), and the font
// table the page draws with.
#include <gtest/gtest.h>

#include <set>

#include "platform/font.h"
#include "tools/pavoweb/access.h"
#include "tools/pavoweb/connection_count.h"
#include "tools/pavoweb/favicon.h"
#include "tools/pavoweb/font_table.h"
#include "tools/pavoweb/language.h"
#include "tools/pavoweb/options.h"

namespace pavoweb {
namespace {

// Puts a refused or misread command line into the failure message, so the failing row of a table
// can be told from the others.
std::string Joined(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) line += a + " ";
  return line;
}

TEST(PavowebOptions, CommandLinesThatAreTaken) {
  struct Case {
    std::vector<std::string> args;
    std::string address;
    int port, maxSessions;
    std::string token, config, dir;
  } cases[] = {
      {{"courses"}, "127.0.0.1", 8098, 40, "", "", "courses"},
      {{"--listen", "0.0.0.0:80", "courses"}, "0.0.0.0", 80, 40, "", "", "courses"},
      {{"--listen", "[::1]:9000", "d"}, "::1", 9000, 40, "", "", "d"},
      {{"--listen", "127.0.0.1:0", "d"}, "127.0.0.1", 0, 40, "", "", "d"},
      {{"--token", "abcdefgh-_.~9", "--max-sessions", "3", "-c2", "d"}, "127.0.0.1", 8098, 3,
          "abcdefgh-_.~9", "2", "d"},
  };
  for (const Case& c : cases) {
    Options o;
    bool help = false;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, o, help, error)) << Joined(c.args) << error;
    EXPECT_EQ(o.address, c.address) << Joined(c.args);
    EXPECT_EQ(o.port, c.port) << Joined(c.args);
    EXPECT_EQ(o.maxSessions, c.maxSessions) << Joined(c.args);
    EXPECT_EQ(o.token, c.token) << Joined(c.args);
    EXPECT_EQ(o.configNumber, c.config) << Joined(c.args);
    EXPECT_EQ(o.courseDir, c.dir) << Joined(c.args);
  }
}

TEST(PavowebOptions, NamesProxyAndTls) {
  Options o;
  bool help = false;
  std::string error;
  ASSERT_TRUE(
      ParseOptions({"--host", "Drill.School.Example", "--host", "drill", "--trusted-proxy",
                       "::ffff:127.0.0.1", "--tls-cert", "c.pem", "--tls-key", "k.pem", "d"},
          o, help, error))
      << error;
  EXPECT_EQ(o.hosts, (std::vector<std::string>{"drill.school.example", "drill"}));
  EXPECT_EQ(o.trustedProxy, "127.0.0.1");  // as the server sees an IPv4 client on IPv6
  EXPECT_EQ(o.tlsCert, "c.pem");
  EXPECT_EQ(o.tlsKey, "k.pem");
}

TEST(PavowebOptions, CommandLinesThatAreRefusedWithAMessage) {
  const std::vector<std::string> cases[] = {
      {},
      {"a", "b"},
      {"--listen", "8098", "d"},
      {"--listen", "1.2.3.4:65536", "d"},
      {"--listen", "1.2.3.4:x", "d"},
      {"--listen"},
      {"--token", "short", "d"},
      {"--token", "has space in it", "d"},
      {"--token", "quote\"quote\"", "d"},
      {"--max-sessions", "0", "d"},
      {"--max-sessions", "5x", "d"},
      {"-c", "d"},
      {"--program", "/bin/sh", "d"},
      {"--host", "evil.example:80", "d"},
      {"--host", "a/b", "d"},
      {"--host", "", "d"},
      {"--trusted-proxy", "proxy.example", "d"},
      {"--tls-cert", "cert.pem", "d"},
      {"--tls-key", "key.pem", "d"},
  };
  for (const auto& args : cases) {
    Options o;
    bool help = false;
    std::string error;
    EXPECT_FALSE(ParseOptions(args, o, help, error)) << Joined(args);
    EXPECT_FALSE(error.empty()) << Joined(args);
  }
}

// The differing character stands last, then first, then is missing altogether, so a comparison
// that stops early or goes by the shorter length would fail one of these.
TEST(PavowebAccess, SecretsCompareWhole) {
  EXPECT_TRUE(SameSecret("abcdefgh", "abcdefgh"));
  EXPECT_FALSE(SameSecret("abcdefgh", "abcdefgX"));
  EXPECT_FALSE(SameSecret("Xbcdefgh", "abcdefgh"));
  EXPECT_FALSE(SameSecret("abcdefg", "abcdefgh"));
  EXPECT_FALSE(SameSecret("", "abcdefgh"));
}

TEST(PavowebAccess, TokenFromTheAddressOrTheCookie) {
  struct Case {
    std::string target, cookie;
    bool accepted;
  } cases[] = {
      {"/?token=sesame123", "", true},
      {"/ws?x=1&token=sesame123", "", true},
      {"/font.bin", "a=b; pavoweb_token=sesame123", true},
      {"/font.bin", "pavoweb_token=sesame123; other=1", true},
      {"/", "", false},
      {"/?token=sesame12", "", false},
      {"/?token=sesame1234", "", false},
      {"/?xtoken=sesame123", "", false},
      {"/?token=", "", false},
      {"/", "pavoweb_token=wrong", false},
      {"/", "xpavoweb_token=sesame123", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TokenAccepted("sesame123", c.target, c.cookie), c.accepted)
        << c.target << " | " << c.cookie;
  EXPECT_TRUE(TokenAccepted("", "/", ""));  // no token set: everyone
}

TEST(PavowebAccess, WebSocketsOnlyFromTheServersOwnPages) {
  struct Case {
    const char *origin, *host;
    bool accepted;
  } cases[] = {
      {"http://192.168.1.5:8098", "192.168.1.5:8098", true},
      {"", "192.168.1.5:8098", true},
      {"https://drill.school.example", "drill.school.example", true},  // through the proxy
      {"https://drill.school.example", "drill.school.example:443", false},
      {"http://evil.example", "192.168.1.5:8098", false},
      {"https://evil.example", "drill.school.example", false},
      {"http://192.168.1.5:8098.evil", "192.168.1.5:8098", false},
      {"ftp://192.168.1.5:8098", "192.168.1.5:8098", false},
      {"https://", "", false},
      {"null", "192.168.1.5:8098", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OriginAccepted(c.origin, c.host), c.accepted) << c.origin << " | " << c.host;
}

TEST(PavowebAccess, OnlyTheNamesTheServerGoesBy) {
  const std::vector<std::string> names = {
      "192.168.1.5", "localhost", "127.0.0.1", "::1", "drill.school.example"};
  struct Case {
    const char* host;
    std::string name;  // HostName
    bool accepted;
  } cases[] = {
      {"192.168.1.5:8098", "192.168.1.5", true},
      {"192.168.1.5", "192.168.1.5", true},
      {"LOCALHOST:80", "localhost", true},
      {"[::1]:8098", "::1", true},
      {"[::1]", "::1", true},
      {"Drill.School.Example", "drill.school.example", true},
      {"evil.example", "evil.example", false},
      {"192.168.1.50:8098", "192.168.1.50", false},
      {"drill.school.example.evil.example", "drill.school.example.evil.example", false},
      {"", "", false},
      {"192.168.1.5:", "", false},
      {"192.168.1.5:80:80", "", false},
      {"192.168.1.5:8x", "", false},
      {"192.168.1.5:123456", "", false},
      {"[::1", "", false},
      {"[::1]x", "", false},
      {"[not-v6]:80", "", false},
      {"local host", "", false},
      {"localhost/", "", false},
      {"user@localhost", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostName(c.host), c.name) << c.host;
    EXPECT_EQ(HostAccepted(c.host, names), c.accepted) << c.host;
  }
}

TEST(PavowebAccess, TheAddressAndSchemeTheProxyForwards) {
  struct Case {
    const char *forwardedFor, *address;
  } cases[] = {
      {"192.168.1.23", "192.168.1.23"},
      {"10.0.0.1, 192.168.1.23", "192.168.1.23"},  // the proxy's own entry is the last
      {"10.0.0.1,192.168.1.23 ", "192.168.1.23"},
      {"2001:db8::7", "2001:db8::7"},
      {"::ffff:192.168.1.23", "192.168.1.23"},
      {"", ""},
      {"unknown", ""},
      {"192.168.1.23, evil", ""},
      {"192.168.1.23:5555", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ForwardedAddress(c.forwardedFor), c.address) << c.forwardedFor;
  EXPECT_TRUE(ForwardedHttps("https"));
  EXPECT_TRUE(ForwardedHttps(" HTTPS"));
  EXPECT_FALSE(ForwardedHttps("http"));
  EXPECT_FALSE(ForwardedHttps(""));
  EXPECT_FALSE(ForwardedHttps("https, http"));
}

TEST(PavowebConnections, OneAddressCannotTakeEveryPlace) {
  ConnectionCount count(2, 4);
  EXPECT_TRUE(count.Take("10.0.0.1"));
  EXPECT_TRUE(count.Take("10.0.0.1"));
  EXPECT_FALSE(count.Take("10.0.0.1"));  // its two places are taken
  EXPECT_TRUE(count.Take("10.0.0.2"));   // another address still gets in
  EXPECT_EQ(count.Of("10.0.0.1"), 2);
  EXPECT_EQ(count.Total(), 3);
  count.Give("10.0.0.1");
  EXPECT_TRUE(count.Take("10.0.0.1"));
  EXPECT_TRUE(count.Take(""));   // the proxy's connection, its client not yet known
  EXPECT_FALSE(count.Take(""));  // all four places are taken
  EXPECT_FALSE(count.Take("10.0.0.3"));
  EXPECT_EQ(count.Total(), 4);
}

TEST(PavowebConnections, AProxiedConnectionCountsForTheForwardedAddress) {
  ConnectionCount count(1, 10);
  ASSERT_TRUE(count.Take(""));
  ASSERT_TRUE(count.Take(""));
  EXPECT_TRUE(count.Move("", "10.0.0.7"));
  EXPECT_FALSE(count.Move("", "10.0.0.7"));  // its one place is taken
  EXPECT_EQ(count.Of("10.0.0.7"), 1);
  EXPECT_EQ(count.Total(), 2);  // the refused one still counted until it ends
  count.Give("");
  count.Give("10.0.0.7");
  EXPECT_EQ(count.Total(), 0);
  EXPECT_EQ(count.Of("10.0.0.7"), 0);
}

TEST(PavowebAccess, TargetsAndQueries) {
  EXPECT_EQ(TargetPath("/ws?token=1"), "/ws");
  EXPECT_EQ(TargetPath("/"), "/");
  EXPECT_EQ(QueryValue("/a?b=1&c=2", "c"), "2");
  // A name that is absent gives an empty string, the same as a name with an empty value.
  EXPECT_EQ(QueryValue("/a?b=1&c=2", "d"), "");
}

TEST(PavowebLanguage, JapaneseUnlessTheBrowserAsksForEnglishFirst) {
  struct Case {
    const char* header;
    Language language;
  } cases[] = {
      {"", Language::kJapanese},
      {"ja", Language::kJapanese},
      {"ja-JP,ja;q=0.9,en-US;q=0.8,en;q=0.7", Language::kJapanese},
      {"en-US,en;q=0.9", Language::kEnglish},
      {"en-GB,en;q=0.9,ja;q=0.8", Language::kEnglish},
      {"ja;q=0.5, en;q=0.6", Language::kEnglish},
      {"en, ja", Language::kEnglish},  // the same weight: the first named
      {"ja, en", Language::kJapanese},
      {"fr-FR,fr;q=0.9", Language::kJapanese},
      {"fr, en;q=0.5", Language::kEnglish},
      {"EN-us", Language::kEnglish},
      {"eng", Language::kJapanese},     // no English tag
      {"en;q=0", Language::kJapanese},  // "not English"
      {"en;q=abc", Language::kJapanese},
      {"en;q=1.5", Language::kJapanese},
      {"*", Language::kJapanese},
  };
  for (const Case& c : cases) EXPECT_EQ(PageLanguage(c.header), c.language) << c.header;
}

// An ICO of one 32 x 32 image with 32 bits a pixel, its sizes and offsets consistent, showing
// the glyph in two colours.
TEST(PavowebFavicon, AnIconFileOfOneImage) {
  std::string ico = BuildFavicon();
  auto u16 = [&](size_t at) {
    return static_cast<uint8_t>(ico[at]) | static_cast<uint8_t>(ico[at + 1]) << 8;
  };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  ASSERT_EQ(ico.size(), 22u + 40 + 32 * 32 * 4 + 32 * 4);
  EXPECT_EQ(u16(0), 0);
  EXPECT_EQ(u16(2), 1);
  EXPECT_EQ(u16(4), 1);
  EXPECT_EQ(static_cast<uint8_t>(ico[6]), 32);
  EXPECT_EQ(static_cast<uint8_t>(ico[7]), 32);
  EXPECT_EQ(u16(12), 32);
  EXPECT_EQ(u32(14), ico.size() - 22);
  EXPECT_EQ(u32(18), 22u);
  EXPECT_EQ(u32(22), 40u);
  EXPECT_EQ(u32(26), 32u);
  EXPECT_EQ(u32(30), 64u);
  EXPECT_EQ(u16(36), 32);
  std::set<std::string> colours;
  for (size_t p = 62; p < 62 + 32 * 32 * 4; p += 4) colours.insert(ico.substr(p, 4));
  EXPECT_EQ(colours.size(), 2u);
}

// Every glyph of the table is the platform font's, at the index the page computes.
TEST(PavowebFont, TheTableHoldsThePlatformGlyphs) {
  std::string table = BuildFontTable();
  ASSERT_EQ(table.size(), 8 + (256 + kFontLeads * kFontTrails) * kFontGlyphBytes);
  EXPECT_EQ(table.substr(0, 8), "PAVOFNT1");
  struct Code {
    uint8_t b1, b2;
  } codes[] = {{'A', 0}, {0x5C, 0}, {0xB1, 0}, {0x81, 0x40}, {0x88, 0xA0}, {0x85, 0x40},
      {0x86, 0x43}, {0x86, 0xA2}, {0x9F, 0xFC}, {0xE0, 0x40}, {0xFC, 0xFC}};
  for (const Code& c : codes) {
    int index = FontGlyphIndex(c.b1, c.b2);
    ASSERT_GE(index, 0);
    const pf::Glyph& g = pf::GlyphOf(c.b1, c.b2);
    const auto* p = reinterpret_cast<const uint8_t*>(table.data()) + 8 + index * kFontGlyphBytes;
    EXPECT_EQ(p[0], g.width) << std::hex << int(c.b1) << int(c.b2);
    for (int row = 0; row < 16; ++row)
      EXPECT_EQ(p[1 + 2 * row] << 8 | p[2 + 2 * row], g.rows[row])
          << std::hex << int(c.b1) << int(c.b2);
  }
  EXPECT_EQ(FontGlyphIndex(0xFC, 0xFC), 256 + kFontLeads * kFontTrails - 1);
  EXPECT_EQ(FontGlyphIndex(0xA0, 0x40), -1);
  EXPECT_EQ(FontGlyphIndex(0x81, 0x3F), -1);
}

}  // namespace
}  // namespace pavoweb
