#include "support/apache_server.h"

#include <fstream>

#include "support/temp_dir.h"

namespace zentaria::test {
namespace {

namespace fs = std::filesystem;

void makeReadableByAll(const fs::path& path) {
  const fs::perms others =
      fs::is_directory(path) ? fs::perms::others_read | fs::perms::others_exec : fs::perms::others_read;
  fs::permissions(path, others, fs::perm_options::add);
}

}  // namespace

ApacheServer::ApacheServer(const fs::path& work, const std::string& root, int workers,
                           std::chrono::seconds keepAliveTimeout)
    : WebServer(work / "access.log") {
  makeReadableByAll(work);
  makeReadableByAll(work / root);
  for (const auto& entry : fs::recursive_directory_iterator(work / root)) makeReadableByAll(entry.path());

  const std::string at = work.string();
  const std::string modules = "/usr/lib/apache2/modules/";
  const int port = startOnFreePort(
      process_,
      [&](int listening) {
        // User and Group are taken only by a main process running as root, for its workers.
        std::ofstream(work / "httpd.conf")
            << "ServerRoot \"" << at << "\"\n"
            << "LoadModule mpm_prefork_module " << modules << "mod_mpm_prefork.so\n"
            << "LoadModule authz_core_module " << modules << "mod_authz_core.so\n"
            << "ServerName 127.0.0.1\n"
            << "Listen 127.0.0.1:" << listening << "\n"
            << "PidFile \"" << at << "/httpd.pid\"\n"
            << "DefaultRuntimeDir \"" << at << "\"\n"
            << "ErrorLog \"" << at << "/error.log\"\n"
            << "LogFormat \"%{remote}p \\\"%r\\\" %>s %B\" test\n"
            << "CustomLog \"" << at << "/access.log\" test\n"
            << "User nobody\nGroup nogroup\n"
            << "DocumentRoot \"" << at << "/" << root << "\"\n"
            << "<Directory \"" << at << "/" << root << "\">\n  Require all granted\n</Directory>\n"
            << "StartServers " << workers << "\nMinSpareServers " << workers << "\nMaxSpareServers " << workers
            << "\nServerLimit " << workers << "\nMaxRequestWorkers " << workers << "\n"
            << "KeepAlive On\nKeepAliveTimeout " << keepAliveTimeout.count() << "\n";
        // In a session of its own: the prefork MPM stops by signalling its whole process group,
        // which would otherwise be the test's (and CTest's). setsid becomes Apache, by the same id.
        return std::vector<std::string>{"/usr/bin/setsid", "/usr/sbin/apache2", "-f", at + "/httpd.conf",
                                        "-DFOREGROUND"};
      },
      work / "httpd.log", work / "error.log");
  base_ = "http://127.0.0.1:" + std::to_string(port);
}

}  // namespace zentaria::test
