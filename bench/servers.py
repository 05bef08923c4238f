"""The web servers of scripts/bench's server rows, each a kind a publisher may run with few workers,
as the end-to-end tests start them (tests/support: LighttpdServer, ApacheServer, PythonHttpServer,
NginxHttp2Server) but with each server's own default for how long it keeps an idle connection,
as a publisher would leave it; and the patch rows' plain nginx (every request logged) and rsync
daemon. Each is started on a free port of 127.0.0.1 in a session of its own, its configuration
and logs in a folder of its own, serving one folder, and ended by its process id.
"""
import os
import signal
import socket
import subprocess
import sys
import time

PYTHON = "/usr/bin/python3"  # Debian's, whatever else is first on PATH

SINGLE_THREAD_SCRIPT = """# The standard library's HTTP server on one thread.
import functools
import http.server
import sys

handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[2])
http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), handler).serve_forever()
"""

# The kinds, in the order of the rows: (key, what the row calls it).
KINDS = [
    ("lighttpd", "lighttpd, `server.max-connections = 8` (an idle connection kept 5 s, its default)"),
    ("apache", "Apache httpd, prefork with 4 workers (KeepAliveTimeout 5 s, its default)"),
    ("python-single", "Python's single-threaded `http.server.HTTPServer`"),
    ("python-module", "`python3 -m http.server`"),
    ("nginx-h2", "nginx over TLS, HTTP/2 with `http2_max_concurrent_streams 3`"),
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepting(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class Server:
    """One server program, started at once; base is its address, ca_file its authority's (https)."""

    def __init__(self, kind, root, work):
        self.kind, self.work = kind, work
        os.makedirs(work, exist_ok=True)
        self.port = free_port()
        self.ca_file = None
        scheme = "http"
        if kind == "lighttpd":
            argv = ["/usr/sbin/lighttpd", "-D", "-f", self.write("lighttpd.conf", "\n".join([
                'server.bind = "127.0.0.1"', "server.port = %d" % self.port, 'server.document-root = "%s"' % root,
                'server.errorlog = "%s/error.log"' % work, "server.max-connections = 8",
                "server.max-keep-alive-idle = 5", ""]))]
        elif kind == "apache":
            # Run by root, Apache's workers are nobody's (it serves nothing as root): the folder is
            # readable by all, as the bench's files are.
            modules = "/usr/lib/apache2/modules"
            argv = ["/usr/sbin/apache2", "-f", self.write("httpd.conf", "\n".join([
                'ServerRoot "%s"' % work, "LoadModule mpm_prefork_module %s/mod_mpm_prefork.so" % modules,
                "LoadModule authz_core_module %s/mod_authz_core.so" % modules, "ServerName 127.0.0.1",
                "Listen 127.0.0.1:%d" % self.port, 'PidFile "%s/httpd.pid"' % work, 'DefaultRuntimeDir "%s"' % work,
                'ErrorLog "%s/error.log"' % work, "User nobody", "Group nogroup", 'DocumentRoot "%s"' % root,
                '<Directory "%s">' % root, "  Require all granted", "</Directory>", "StartServers 4",
                "MinSpareServers 4", "MaxSpareServers 4", "ServerLimit 4", "MaxRequestWorkers 4", "KeepAlive On",
                "KeepAliveTimeout 5", ""])), "-DFOREGROUND"]
        elif kind == "python-single":
            argv = [PYTHON, self.write("single_thread_server.py", SINGLE_THREAD_SCRIPT), str(self.port), root]
        elif kind == "python-module":
            argv = [PYTHON, "-m", "http.server", str(self.port), "--bind", "127.0.0.1", "--directory", root]
        elif kind == "nginx-h2":
            scheme = "https"
            # A certificate of its own for 127.0.0.1, made afresh, which the clients trust alone.
            self.ca_file = os.path.join(work, "server.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                            os.path.join(work, "server.key"), "-out", self.ca_file, "-days", "2", "-subj",
                            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
            argv = self.nginx(work, "access_log off;\n  http2_max_concurrent_streams 3;", """
    listen 127.0.0.1:%(port)d ssl http2;
    ssl_certificate %(work)s/server.pem;
    ssl_certificate_key %(work)s/server.key;""" % {"work": work, "port": self.port}, root)
        elif kind == "nginx":
            # As scripts/bench's own nginx serves the other rows, with every request logged, one line
            # each (written once its answer has been handed to the connection), for the requests a
            # command made to be counted.
            self.access_log = os.path.join(work, "access.log")
            argv = self.nginx(work, "access_log %s;\n  sendfile on;\n  keepalive_requests 100000;" % self.access_log,
                              "\n    listen 127.0.0.1:%d;" % self.port, root)
        elif kind == "rsync":
            # rsync's daemon serving the folder read-only as the module "files", the delta transfer
            # of each file left to its defaults. Run by root it keeps root's ids, which read every
            # file of the bench's.
            scheme = "rsync"
            ids = "uid = 0\ngid = 0\n" if os.getuid() == 0 else ""
            argv = ["/usr/bin/rsync", "--daemon", "--no-detach", "--address", "127.0.0.1", "--port", str(self.port),
                    "--config", self.write("rsyncd.conf", "use chroot = no\nlog file = %s/rsyncd.log\n%s"
                                           "[files]\n  path = %s\n  read only = yes\n" % (work, ids, root))]
        else:
            raise ValueError(kind)
        self.base = "%s://127.0.0.1:%d" % (scheme, self.port)
        self.log = open(os.path.join(work, "output.log"), "ab")
        self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        deadline = time.monotonic() + 10
        while not accepting(self.port):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                sys.exit("bench: %s did not start; see %s" % (kind, work))
            time.sleep(0.01)

    def nginx(self, work, http, listen, root):
        """The command line of an nginx in the foreground serving `root`: `http` the lines of its own
        in the http block, `listen` the server block's lines before its root."""
        return ["/usr/sbin/nginx", "-p", work, "-e", work + "/error.log", "-c", self.write("nginx.conf", """
daemon off;
master_process off;
error_log %(work)s/error.log;
pid %(work)s/nginx.pid;
events {}
http {
  %(http)s
  default_type application/octet-stream;
  client_body_temp_path %(work)s/tmp;
  server {%(listen)s
    root %(root)s;
  }
}
""" % {"work": work, "http": http, "listen": listen, "root": root})]

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)  # its own session, made for it
                self.process.wait()
        self.log.close()
