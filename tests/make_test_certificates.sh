#!/bin/sh
# Makes fresh certificates for the tests' HTTPS servers on 127.0.0.1 in the folder given:
#   ca.pem                    a test certificate authority (key ca.key), to be trusted by the test
#   server.pem, server.key    a certificate for 127.0.0.1 that the authority signed
#   self.pem, self.key        a self-signed certificate for 127.0.0.1 that nobody trusts
set -eu
cd "$1"
key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 -new $key -keyout ca.key -out ca.pem -days 3 -subj "/CN=Harvalo test authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -new $key -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out server.pem \
  -extfile server.ext 2>/dev/null
openssl req -x509 -new $key -keyout self.key -out self.pem -days 2 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null
