#!/bin/sh
# Certificates for the e-mail sender's TLS tests, made fresh into the folder
# given: a test CA (ca.pem) with the SMTP server's certificate for 127.0.0.1
# and localhost (servidor.pem, servidor.key), and a second CA (outra-ca.pem)
# with a server certificate of its own (outro-servidor.pem, outro-servidor.key).
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"

make_ca() { # name, subject
    openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$1.key" -out "$1.pem" -days 30 -subj "$2" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
        2>/dev/null
}

make_server() { # name, ca
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout "$1.key" -out "$1.csr" -subj "/CN=127.0.0.1" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial \
        -out "$1.pem" -days 30 -extfile "$1.ext" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}

make_ca ca "/CN=AC TESTE ZURoMail"
make_server servidor ca
make_ca outra-ca "/CN=OUTRA AC TESTE"
make_server outro-servidor outra-ca
