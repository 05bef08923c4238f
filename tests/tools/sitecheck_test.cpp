/*
 * Tests the check of a published game site at three levels. The manifest's entries go straight to
 * entryProblems with no network; checkSite runs in this process against a small HTTP server whose
 * answers each case sets; and the built tool runs as a program against nginx or the dev server,
 * judged by its exit status and printed output. Cases that change a server's answer while it runs
 * share strings with its handler threads under a mutex. Expectations lean on the order of entries,
 * so inserting an entry in a list shifts the numbers checked after it.
 */
#include "core/base64.h"
#include "site_check.h"
#include "site_report.h"
#include "updater/manifest_signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "support/file_tree.h"
#include "support/http_server.h"
#include "support/loopback.h"
#include "support/nginx_server.h"
#include "support/run_and_wait.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/test_keys.h"

namespace zentaria {
namespace {

namespace fs = std::filesystem;
using Kind = ProblemKind;

// Each problem as "entry kind", the way the expectations below list them.
std::vector<std::string> summary(const std::vector<SiteProblem>& problems) {
  std::vector<std::string> lines;
  lines.reserve(problems.size());
  for (const SiteProblem& p : problems) {
    // Only the entry's index and its kind go in, so one comparison of lists pins which entries are
    // at fault, for what, and in which order, while the wording is checked apart.
    lines.push_back(std::to_string(p.entry) + " " + std::string(problemKindName(p.kind)));
  }
  return lines;
}

// Runs the built tool, whose path comes in as the macro ZENTARIA_SITECHECK, and hands back its
// exit status and captured output. The tests below expect 0 for a site without problems, 1 for one
// with problems and 2 for arguments the tool cannot use.
test::ProgramRun runSitecheck(const std::vector<std::string>& arguments) {
  return test::runCapturing(ZENTARIA_SITECHECK, arguments);
}

TEST(SiteCheckEntries, FindsWhatTheManifestTextShows) {
  // Well-formed as a digest, 64 lower-case hex digits, which is enough here: nothing is fetched,
  // so it need not match any content.
  const std::string good(64, 'a');
  // Each row is name, path, URL and digest, and its position is the entry number the expectations
  // use. Most rows break one rule and keep the rest sound; "both" breaks three at once. Rows
  // "again" and "folded" depend on row 0: data/../ok.dat comes down to ok.dat itself, and OK.dat
  // differs from it only in case.
  const PackedFileList list = test::packedFileList({
      {"ok.dat", "ok.dat", "http://u.test/ok.dat", good},
      {"escape", "data/../../escape.dat", "http://u.test/e", good},
      {"upper", "upper.dat", "https://u.test/upper.dat", std::string(64, 'A')},
      {"none", "none.dat", "http://u.test/none.dat", ""},
      {"short", "short.dat", "http://u.test/short.dat", "abc123"},
      {"not hex", "nothex.dat", "http://u.test/nothex.dat", std::string(63, 'a') + "g"},
      {"relative", "relative.dat", "relative.dat", good},
      {"ftp", "ftp.dat", "ftp://u.test/ftp.dat", good},
      {"again", "data/../ok.dat", "http://u.test/ok.dat", good},
      {"folded", "OK.dat", "http://u.test/ok.dat", good},
      {"device", "data/Aux.dat", "http://u.test/aux.dat", good},
      {"both", "C:\\x.dat", "x.dat", ""},
      {"settings", "./Launcher.ini", "http://u.test/launcher.ini", good},
      {"blank", "blank.dat", "http://u.test/a b", good},  // the launcher refuses the blank
  });
  const auto problems = entryProblems(list);
  // Entry 0 is sound and the other thirteen give fifteen problems, because entry 11 has three, in
  // the order path, digest, url. The indexes into problems below therefore run one behind the
  // entry numbers up to entry 11 and drift after it: problems[13] belongs to entry 12.
  EXPECT_EQ(summary(problems), (std::vector<std::string>{"1 path", "2 digest", "3 digest", "4 digest", "5 digest",
                                                         "6 url", "7 url", "8 duplicate", "9 case-clash", "10 path",
                                                         "11 path", "11 digest", "11 url", "12 path", "13 url"}));
  EXPECT_EQ(problems[0].message,
            "indirme hatası (escape): dosya yolu reddedildi: data/../../escape.dat (a \"..\" that climbs above the "
            "game folder)");
  EXPECT_EQ(problems[0].path, "data/../../escape.dat");
  // An upper-case digest is of the right length and value, so its message speaks of repeated
  // downloads; the six-digit one two problems later gets the launcher's mismatch message instead.
  EXPECT_NE(problems[1].message.find("every player downloads the file on every sync"), std::string::npos);
  EXPECT_NE(problems[3].message.find("indirilen dosyanın SHA-256 değeri listedekiyle uyuşmuyor: short.dat"),
            std::string::npos);
  // A backward search that starts at position 0 can match only there, so a result of 0 means
  // "begins with". The same idiom serves the prefix checks further down.
  EXPECT_EQ(problems[7].message.rfind("the same file as entry 0 (ok.dat)", 0), 0U) << problems[7].message;
  EXPECT_EQ(problems[8].message.rfind("differs from entry 0 (ok.dat) only in letter case", 0), 0U);
  EXPECT_NE(problems[9].message.find("a device name"), std::string::npos);
  EXPECT_EQ(problems[13].message,
            "indirme hatası (settings): dosya yolu reddedildi: ./Launcher.ini (the launcher's settings file, which a "
            "sync never writes)");
}

// What players' launchers would meet on a manifest that cannot serve them, each found without a
// file being fetched.
TEST(SiteCheckManifest, ReportsAManifestThatFailsEverySync) {
  test::HttpServer http;
  // Paired with the next handler: both answer 404, but this body is no JSON and the next one
  // parses. The expected messages differ accordingly, a JSON error here and the status there, so
  // an unparsable body is reported ahead of the status.
  http.server().Get("/html/filelist.json", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("<html>Not Found</html>", "text/html");
  });
  http.server().Get("/braces/filelist.json", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("{}", "application/json");
  });
  // Status 200 and valid JSON, but an array at the top where an object is needed; it is expected
  // to give the same kind of message as text that does not parse.
  http.server().Get("/array/filelist.json", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("[]", "application/json");
  });
  http.start();
  const struct {
    std::string base;
    std::vector<std::string> starts;  // each problem's message begins so
  } cases[]{
      {"http://127.0.0.1:" + std::to_string(test::closedPort()), {"filelist alınamadı: "}},
      {http.url("/html"), {"filelist JSON hatası: "}},
      {http.url("/braces"), {"filelist alınamadı: sunucu hatası: 404 Not Found"}},
      {http.url("/array"), {"filelist JSON hatası: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    const SiteReport report = checkSite({c.base, 4, {}, {}, {}});
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // counter.
    ASSERT_EQ(report.problems.size(), c.starts.size());
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      EXPECT_EQ(report.problems[i].kind, Kind::Manifest);
      EXPECT_EQ(report.problems[i].message.rfind(c.starts[i], 0), 0U) << report.problems[i].message;
    }
    // No entry can be counted when the manifest itself could not be read.
    EXPECT_EQ(report.entries, 0U);
  }
}

// Given the launchers' keys, the check reads the signature as those launchers do: its expiry is
// reported, one within a week warned of, and a signature that does not hold is a problem of the
// manifest, as is a signed entry without a digest.
TEST(SiteCheckSignature, ChecksTheSignatureAsTheLaunchersWould) {
  // Before the server, whose threads use them until it is gone.
  std::mutex mutex;
  // The text served now and its signature. The test thread replaces them between checks while the
  // server's threads read them, so both sides take the mutex.
  std::string manifest;
  std::string signature;
  test::HttpServer http;
  http.server().Get("/game/filelist.json", [&](const httplib::Request&, httplib::Response& r) {
    const std::lock_guard lock(mutex);
    // Without this header the report would also carry the cache warning tested further down, and
    // the warning counts expected here would be off by one.
    r.set_header("Cache-Control", "no-cache");
    r.set_content(manifest, "application/json");
  });
  http.server().Get("/game/filelist.json.sig", [&](const httplib::Request&, httplib::Response& r) {
    const std::lock_guard lock(mutex);
    r.set_header("Cache-Control", "no-cache");
    // An empty signature plays a site that publishes none: the answer turns into a 404, which the
    // "unsigned" case expects to see named in the problem.
    if (signature.empty()) r.status = 404;
    r.set_content(signature, "text/plain");
  });
  http.server().Get("/game/ok.dat",
                    [](const httplib::Request&, httplib::Response& r) { r.set_content("fine", "text/plain"); });
  http.start();
  // The entry holds the server's own address and the true digest of the served "fine", so the file
  // itself is sound and any problem found comes from the signature or from the second entry.
  const std::string ok = R"({"name":"ok","path":"ok.dat","url":")" + http.url("/game/ok.dat") + R"(","sha256":")" +
                         test::digestOf("fine") + "\"}";
  const std::string good = "{\"files\":[" + ok + "]}";
  const std::string undigested =
      "{\"files\":[" + ok + R"(,{"name":"x","path":"x.dat","url":")" + http.url("/game/ok.dat") + "\"}]}";
  // Cut to whole seconds so that the expiry written into a signature and the text expected for it
  // come from one value with no fraction to lose.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // Thirty days and three days lie on either side of the one-week limit, so only the second brings
  // the expiry warning.
  const auto inAMonth = now + std::chrono::days(30);
  const auto inThreeDays = now + std::chrono::days(3);
  const struct {
    const char* name;
    // The text served, which need not be the text signed: one case serves the good manifest plus a
    // trailing blank. That is the same JSON but not the same bytes, and the signature must not
    // hold for it.
    std::string manifest;
    std::string signature;
    // Expected expiry in the report. It is filled once a signature by a known key for this site
    // has been read, even if the manifest then fails against it, and stays empty when the
    // signature is absent, by another key or for another site.
    std::string expires;
    std::vector<std::string> problems;  // the start of each
    std::size_t warnings;
  } cases[] = {
      {"signed",
       good,
       test::signatureFile(good, http.url("/game"), inAMonth, {&test::primaryKey}),
       utcTimeText(inAMonth),
       {},
       0},
      {"soon expired",
       good,
       test::signatureFile(good, http.url("/game"), inThreeDays, {&test::backupKey}),
       utcTimeText(inThreeDays),
       {},
       1},
      {"unsigned", good, "", "", {"filelist imzası alınamadı: sunucu hatası: 404 Not Found"}, 0},
      {"signed by a stranger",
       good,
       test::signatureFile(good, http.url("/game"), inAMonth, {&test::strangerKey}),
       "",
       {"filelist imzası doğrulanamadı: no valid signature"},
       0},
      {"another manifest's signature",
       good + " ",
       test::signatureFile(good, http.url("/game"), inAMonth, {&test::primaryKey}),
       utcTimeText(inAMonth),
       {"filelist imzası doğrulanamadı: the manifest is "},
       0},
      {"the staging site's signature",
       good,
       test::signatureFile(good, http.url("/staging"), inAMonth, {&test::primaryKey}),
       "",
       {"filelist imzası doğrulanamadı: the signature is for " + http.url("/staging") +
        ", not for this launcher's site " + http.url("/game")},
       0},
      {"an entry without a digest",
       undigested,
       test::signatureFile(undigested, http.url("/game"), inAMonth, {&test::primaryKey}),
       utcTimeText(inAMonth),
       {"filelist imzası doğrulanamadı: files[1] (x) has no sha256", "no digest"},
       0},
  };
  SiteCheckOptions options{http.url("/game"), 2, {}, {}, {}};
  // The stranger's key is left out on purpose. Either listed key is enough alone: the "soon
  // expired" case is signed with the backup key only.
  options.trust.keys = {test::publicKeyOf(test::primaryKey), test::publicKeyOf(test::backupKey)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The lock must end with this block. checkSite waits for answers from handlers that take the
      // same mutex, so holding it across the call would leave both sides waiting for ever.
      const std::lock_guard lock(mutex);
      manifest = c.manifest;
      signature = c.signature;
    }
    const SiteReport report = checkSite(options);
    EXPECT_EQ(report.signatureExpires, c.expires);
    EXPECT_EQ(report.warnings.size(), c.warnings);
    // The undigested manifest is the case with two problems, and their order counts: first the
    // signature check's complaint about files[1], then the entry's own missing digest.
    ASSERT_EQ(report.problems.size(), c.problems.size());
    for (std::size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(report.problems[i].message.rfind(c.problems[i], 0), 0U) << report.problems[i].message;
    }
  }

  // The tool itself, given the keys as the launcher's build setting takes them.
  {
    const std::lock_guard lock(mutex);
    manifest = good;
    // Three days again, so that one run must print both the expiry and the warning.
    signature = test::signatureFile(good, http.url("/game"), inThreeDays, {&test::primaryKey});
  }
  const test::ProgramRun run = runSitecheck(
      {"--keys", toBase64(test::publicKeyOf(test::primaryKey)) + "," + toBase64(test::publicKeyOf(test::backupKey)),
       http.url("/game")});
  // A warning alone does not fail the run; the status stays 0 although the signature is close to
  // its end.
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("signature valid until " + utcTimeText(inThreeDays) + "\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("warning: the signature expires at "), std::string::npos) << run.output;
  // A key that cannot be read counts as a bad argument, status 2, and not as a problem of the
  // site.
  EXPECT_EQ(runSitecheck({"--keys", "not-a-key", http.url("/game")}).status, 2);

  // The key files the publisher made, as they are: a private key's public part is taken.
  const test::TempDir keyFolder;
  const std::string primaryPem = keyFolder.write("primary.pem", test::primaryKey.pem);
  // One comma-separated list may mix forms: here a path to a PEM file and a key in base64.
  const test::ProgramRun fromPem =
      runSitecheck({"--keys", primaryPem + "," + toBase64(test::publicKeyOf(test::backupKey)), http.url("/game")});
  EXPECT_EQ(fromPem.status, 0) << fromPem.output;
  EXPECT_NE(fromPem.output.find("signature valid until "), std::string::npos) << fromPem.output;
}

// What the manifest's answer says of caches: warned of only where it shows an answer a cache kept
// (an Age above 0: a cache that has just asked the site sends "Age: 0") or leaves caches free to
// keep one (no no-cache, no-store or max-age=0).
TEST(SiteCheckCaches, WarnsOnlyOfAnAnswerACacheKeptOrMayKeep) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // Before the server, whose threads use them until it is gone.
  std::mutex mutex;
  // A list of pairs and not a map, because one case sends Cache-Control twice and both must go
  // out.
  Headers headers;
  test::HttpServer http;
  http.server().Get("/game/filelist.json", [&](const httplib::Request&, httplib::Response& r) {
    const std::lock_guard lock(mutex);
    // httplib's set_header adds a header and does not replace one of the same name, which the case
    // with two Cache-Control headers relies on.
    for (const auto& [name, value] : headers) r.set_header(name, value);
    // An empty list of files leaves nothing else to fetch, so each warning can only come from the
    // manifest's answer.
    r.set_content(R"({"files":[]})", "application/json");
  });
  http.start();
  // The header's value follows inside the parentheses, in quotes, or the words "none at all" when
  // there is no such header: max-age=600 ends the phrase as ("max-age=600").
  const std::string noNoCache = " has no \"Cache-Control: no-cache\" (";
  // Age counts by its number: 0 and 00 pass, 37 warns even beside no-cache, and "soon" is ignored.
  // Directives count in any letter case, anywhere in a list and in any of several headers, but
  // no-cache="Set-Cookie" covers one field only and still warns.
  const struct {
    const char* name;
    Headers headers;
    std::string warning;  // how the one warning goes on after the manifest's address; empty: none
  } cases[] = {
      {"no-cache, from the site", {{"Cache-Control", "no-cache"}}, ""},
      {"no-cache, through a cache that has just asked the site", {{"Cache-Control", "no-cache"}, {"Age", "0"}}, ""},
      {"max-age=0 among others", {{"Cache-Control", "public, max-age=0, must-revalidate"}, {"Age", "0"}}, ""},
      {"no-store, in any letter case", {{"Cache-Control", "No-Store"}, {"Age", "00"}}, ""},
      {"two Cache-Control headers", {{"Cache-Control", "public"}, {"Cache-Control", "no-cache"}}, ""},
      {"an Age that is no number", {{"Cache-Control", "no-cache"}, {"Age", "soon"}}, ""},
      {"kept for a while all the same",
       {{"Cache-Control", "no-cache"}, {"Age", "37"}},
       " came from a cache (it carries an Age header): "},
      {"nothing said, through a cache", {{"Age", "0"}}, noNoCache + "none at all): "},
      {"a lifetime of its own", {{"Cache-Control", "max-age=600"}}, noNoCache + "\"max-age=600\"): "},
      {"no-cache for one field alone",
       {{"Cache-Control", "no-cache=\"Set-Cookie\""}},
       noNoCache + "\"no-cache=\"Set-Cookie\"\"): "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const std::lock_guard lock(mutex);
      headers = c.headers;
    }
    const SiteReport report = checkSite({http.url("/game"), 1, {}, {}, {}});
    if (c.warning.empty()) {
      // The streamed text is evaluated only when the expectation fails, and then there is a first
      // warning to show; on success warnings[0] is never touched.
      EXPECT_TRUE(report.warnings.empty()) << report.warnings[0];
    } else {
      ASSERT_EQ(report.warnings.size(), 1U);
      EXPECT_TRUE(report.warnings[0].starts_with(http.url("/game/filelist.json") + c.warning)) << report.warnings[0];
    }
  }
}

// A site with one of each publishing mistake, served by nginx, checked by the tool itself.
class BrokenSite : public testing::Test {
 protected:
  // GoogleTest builds the fixture anew for each test, so each has its own folder, nginx and access
  // log. The order matters: the entries' URLs contain nginx's address, so the manifest can be
  // written only once nginx has been set up.
  BrokenSite() {
    // 200,003 bytes in all, a figure the JSON test counts on.
    const std::string big = std::string(200'000, 'b') + "end";
    for (const auto& [path, content] : std::map<std::string, std::string>{{"game/ok.dat", "fine"},
                                                                          {"game/upper.dat", "upper"},
                                                                          {"game/nodigest.dat", "no digest"},
                                                                          {"game/empty.dat", ""},
                                                                          {"game/stale.dat", "new content"},
                                                                          {"game/data/big.bin", big}}) {
      work.write(path, content);
    }
    // The log gets one line per request with the connection's number, the status and the URI,
    // which a test below reads back by splitting on blanks. The extra location redirects
    // /old/data/big.bin to /game/data/big.bin, so the last entry costs two requests.
    nginx.emplace(work.path(), "",
                  "  log_format files '$connection $status $request_uri';\n"
                  "  access_log {WORK}/access.log files;\n",
                  "    location /old/ { rewrite ^/old/(.*)$ /game/$1 redirect; }\n");
    const std::string game = nginx->base() + "/game/";
    const std::string fine = test::digestOf("fine");
    // The right digest for the served content, wrong only in its letter case, so entry 2 isolates
    // that one mistake.
    std::string upper = test::digestOf("upper");
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    const std::string gone = "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/gone.dat";
    // Path, URL and digest, with the expected verdict beside each row. Both tests below hard-code
    // these positions and the totals per kind. Entries 1 to 12 have one problem each: where the
    // path or digest is already at fault, the file is still fetched but no mismatch is added.
    const std::vector<std::array<std::string, 3>> entries{
        {"ok.dat", game + "ok.dat", fine},                                           // 0: sound
        {"../escape.dat", game + "ok.dat", fine},                                    // 1: path
        {"upper.dat", game + "upper.dat", upper},                                    // 2: digest
        {"nodigest.dat", game + "nodigest.dat", ""},                                 // 3: digest
        {"short.dat", game + "ok.dat", "abc123"},                                    // 4: digest
        {"relative.dat", "relative.dat", fine},                                      // 5: url
        {"./ok.dat", game + "ok.dat", fine},                                         // 6: duplicate
        {"OK.dat", game + "ok.dat", fine},                                           // 7: case-clash
        {"data/aux.dat", game + "ok.dat", fine},                                     // 8: path
        {"missing.dat", game + "missing.dat", fine},                                 // 9: status
        {"empty.dat", game + "empty.dat", test::digestOf("")},                       // 10: empty-body
        {"stale.dat", game + "stale.dat", test::digestOf("old content")},            // 11: mismatch
        {"gone.dat", gone, fine},                                                    // 12: transport
        {"data/big.bin", nginx->base() + "/old/data/big.bin", test::digestOf(big)},  // 13: sound, redirected
    };
    nlohmann::json files = nlohmann::json::array();
    // The path serves as the name too, which is why the expected messages repeat it in
    // parentheses.
    for (const auto& [path, url, digest] : entries)
      files.push_back({{"name", path}, {"path", path}, {"url", url}, {"sha256", digest}});
    work.write("game/filelist.json", nlohmann::json{{"files", files}}.dump());
    base = nginx->base() + "/game";
  }

  test::TempDir work;
  std::optional<test::NginxServer> nginx;
  std::string base;
};

TEST_F(BrokenSite, EveryProblemIsListedInTheLaunchersWords) {
  const test::ProgramRun run = runSitecheck({"--jobs", "2", base});
  EXPECT_EQ(run.status, 1) << run.output;
  const auto lines = test::linesOf(run.output);
  // Matches a whole line exactly, so a changed count or a word added at the end fails; the next
  // helper counts lines by their beginning, for text whose end varies.
  const auto has = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  const auto starting = [&lines](const std::string& start) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  };
  // The kinds add up to the total: 2 + 3 + 1 + 1 + 1 + 1 + 1 + 1 + 1 = 12. A kind without problems
  // is still listed, as manifest is with 0.
  for (const std::string& line :
       {"site      " + base, std::string("entries   14"), std::string("problems  12"), std::string("  manifest    0"),
        std::string("  path        2"), std::string("  digest      3"), std::string("  url         1"),
        std::string("  duplicate   1"), std::string("  case-clash  1"), std::string("  status      1"),
        std::string("  empty-body  1"), std::string("  mismatch    1"), std::string("  transport   1"),
        std::string("The site has 12 problems.")}) {
    EXPECT_TRUE(has(line)) << line << "\n" << run.output;
  }
  EXPECT_TRUE(has("#9 missing.dat: status: indirme hatası (missing.dat): sunucu hatası: 404 Not Found")) << run.output;
  EXPECT_TRUE(has("#10 empty.dat: empty-body: indirme hatası (empty.dat): dosya indirilemedi (0 byte yazıldı)"));
  EXPECT_TRUE(
      has("#11 stale.dat: mismatch: indirme hatası (stale.dat): indirilen dosyanın SHA-256 değeri "
          "listedekiyle uyuşmuyor: stale.dat (the server sends " +
          test::digestOf("new content") + ")"));
  EXPECT_TRUE(
      has("#8 data/aux.dat: path: indirme hatası (data/aux.dat): dosya yolu reddedildi: data/aux.dat "
          "(\"aux.dat\" is a name Windows cannot hold: a device name)"));
  // Only the beginning is compared, as the rest is the reason given for the failed connection.
  EXPECT_EQ(starting("#12 gone.dat: transport: indirme hatası (gone.dat): indirme hatası: "), 1) << run.output;
  EXPECT_EQ(starting("#0 "), 0);   // sound
  EXPECT_EQ(starting("#13 "), 0);  // sound, through a redirect

  // Each job kept its connection: the files' requests came over few connections, more only where
  // an answer other than 200 was left unread.
  std::set<std::string> connections;
  int requests = 0;
  std::istringstream log(test::readFile(work.path() / "access.log"));
  for (std::string connection, status, uri; log >> connection >> status >> uri;) {
    // The manifest's own request is left out, so that both figures speak of the entries' files
    // alone.
    if (uri.ends_with("/filelist.json")) continue;
    connections.insert(connection);
    ++requests;
  }
  // Worked out: of 14 entries, relative.dat cannot be requested and gone.dat points at a closed
  // port, so 12 reach nginx, and the redirect adds one. Entries refused for their path or digest
  // are among the 12.
  EXPECT_EQ(requests, 13);  // every entry but the one at a relative URL; the redirect is two
  // One connection for each of the two jobs, and room for one more opened after an unread answer.
  EXPECT_LE(connections.size(), 2U + 1U);
}

TEST_F(BrokenSite, JsonReportForAPipeline) {
  const test::ProgramRun run = runSitecheck({"--json", base});
  EXPECT_EQ(run.status, 1);
  // Cuts off whatever follows the last closing brace, since the parser throws on text after the
  // JSON value. Output with no brace at all becomes an empty string, which throws as well and
  // fails the test.
  const auto report = nlohmann::json::parse(run.output.substr(0, run.output.rfind('}') + 1));
  EXPECT_EQ(report["site"], base);
  EXPECT_EQ(report["entries"], 14);
  EXPECT_EQ(report["sound"], false);
  // Compared as a whole object, so every kind must be present, the one with 0 too, and no other
  // key may appear.
  EXPECT_EQ(report["problems_by_kind"], (nlohmann::json{{"manifest", 0},
                                                        {"path", 2},
                                                        {"digest", 3},
                                                        {"url", 1},
                                                        {"duplicate", 1},
                                                        {"case-clash", 1},
                                                        {"status", 1},
                                                        {"empty-body", 1},
                                                        {"mismatch", 1},
                                                        {"transport", 1}}));
  // Reduced to the same "entry kind" form as in the first test; the list must follow the entries'
  // order.
  std::vector<std::string> found;
  for (const auto& p : report["problems"])
    found.push_back(std::to_string(p["entry"].get<int>()) + " " + p["kind"].get<std::string>());
  EXPECT_EQ(found, (std::vector<std::string>{"1 path", "2 digest", "3 digest", "4 digest", "5 url", "6 duplicate",
                                             "7 case-clash", "8 path", "9 status", "10 empty-body", "11 mismatch",
                                             "12 transport"}));
  // Index 8 is entry 9: entry 0 is sound and each entry after it up to 12 has one problem.
  EXPECT_EQ(report["problems"][8]["message"], "indirme hatası (missing.dat): sunucu hatası: 404 Not Found");
  // Entries 0, 1, 4, 6, 7 and 8 fetch the four bytes of ok.dat; then come upper.dat, nodigest.dat,
  // stale.dat and the big file, 24 + 5 + 9 + 11 + 200,003 = 200,052. The empty file adds nothing.
  EXPECT_EQ(report["bytes"], 6 * 4 + 5 + 9 + 11 + 200'003);  // ok.dat six times; nothing of the 404 page
}

TEST(SiteCheckTool, ACleanSiteOnTheDevServerPasses) {
  test::TempDir work;
  test::TempDir published;
  published.write("Zentar.exe", "game build 2");
  // This name has a blank and the next has letters beyond ASCII. The check refuses a URL with a
  // blank in it, so passing requires the dev server to write such names in an escaped form.
  published.write("data/maps/world map.pak", std::string(700'000, 'w'));
  published.write("data/çğıİöşü/dosya.dat", "türkçe");
  // Kept outside the published folder, so that neither it nor the log can count as a fourth entry.
  const fs::path ini = work.path() / "devserver.ini";
  // The lambda is the sign of readiness: the ini file's appearance means that the address can be
  // read from it.
  const test::ServerProcess devserver({ZENTARIA_DEVSERVER, "--ini", ini.string(), published.path().string()},
                                      (work.path() / "devserver.log").string(), [&ini] { return fs::exists(ini); });
  const std::string lines = test::readFile(ini);
  const std::size_t at = lines.find("BaseURL = ");
  ASSERT_NE(at, std::string::npos) << lines;
  // Takes the rest of the line after "BaseURL = ", which is 10 characters long; the length is the
  // distance to the line's end less those 10.
  const std::string base = lines.substr(at + 10, lines.find('\n', at) - at - 10);

  const test::ProgramRun run = runSitecheck({base});
  EXPECT_EQ(run.status, 0) << run.output;
  const auto all = test::linesOf(run.output);
  EXPECT_NE(std::find(all.begin(), all.end(), "entries   3"), all.end()) << run.output;
  EXPECT_EQ(all.back(), "The site is sound: every player's sync would succeed.");
}

// No server is needed: the arguments must be turned down before any request. The rows are no
// address, zero jobs, jobs that are no number, an option without its value, two addresses and an
// unknown option. Status 2 keeps these apart from the 1 of a site with problems.
TEST(SiteCheckTool, RefusesWhatItCannotRun) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{},
                                             {"--jobs", "0", "http://127.0.0.1:1"},
                                             {"--jobs", "x", "http://127.0.0.1:1"},
                                             {"--jobs"},
                                             {"http://127.0.0.1:1", "http://127.0.0.1:2"},
                                             {"--quiet", "http://127.0.0.1:1"}}) {
    EXPECT_EQ(runSitecheck(arguments).status, 2) << testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace zentaria

namespace zentaria {
namespace {

// What a site sends (a path, a server's message, a header) reaches the publisher's terminal as
// visible text: a terminal's escape sequence shows as U+FFFD and does nothing.
TEST(SiteReportText, ASitesEscapeSequencesReachTheTerminalAsVisibleText) {
  SiteReport report;
  report.entries = 1;
  // Both fields carry sequences that a terminal would obey: one sets the window's title and ends
  // with the bell byte, the others clear the screen and turn the text red.
  report.problems.push_back({ProblemKind::Path, 0, "data/\x1b]0;owned\x07.pak", "refused: \x1b[2J\x1b[31mred"});
  report.warnings.push_back("http://u/filelist.json has no \"Cache-Control: no-cache\" (\"\x1b[8m\")");
  // The site's address carries a sequence as well, so path, message, warning and heading are all
  // covered by the two searches for raw control bytes below.
  const std::string text = textReport(report, "http://u/\x1b[1m");
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  // EF BF BD is U+FFFD in UTF-8. Each control byte is replaced by one such character and the
  // printable rest stays, so "]0;owned" can still be read.
  EXPECT_NE(text.find("#0 data/\xEF\xBF\xBD]0;owned\xEF\xBF\xBD.pak: path: refused: \xEF\xBF\xBD[2J"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace zentaria
