#!/bin/sh
# Makes the Windows tests' certificates with the build machine's openssl, as the POSIX tests make
# theirs in code: a certificate authority and a server certificate for updates.test that it
# signed (RSA 2048, SHA-256), long-lived, since they are made once per build folder; and the
# authority's subject hash, the name OpenSSL looks it up by in a folder of trusted certificates.
#   make_test_certificates.sh DIR
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 -subj /CN=Zentaria-Test-CA \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout ca.key -out ca.pem 2>/dev/null
openssl req -newkey rsa:2048 -nodes -sha256 -subj /CN=updates.test -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=DNS:updates.test\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 -days 3650 -extfile server.ext \
  -out server.pem 2>/dev/null
openssl x509 -hash -noout -in ca.pem >ca.hash
rm -f ca.key ca.srl server.csr server.ext
