#!/bin/sh
# Test certificate kit, made with the openssl command: two test CAs and the
# leaf certificates the fiscal framework's tests load, each as PEM (with its
# key) and as PKCS#12 in OpenSSL 3's default form and in the -legacy form
# (RC2/3DES, as Windows exports them). Password of every PFX: 1234.
#
#   gerar-kit-certificados.sh FOLDER
#
# ca.pem            "AC TESTE SERPRO RFB" (an ICP-Brasil-like root)
# outra-ca.pem      "AC OUTRA TESTE", another CA
# ecnpj             e-CNPJ, CN "EMPRESA TESTE LTDA:11222333000181" and the
#                   ICP-Brasil CNPJ other-name 2.16.76.1.3.3
# san-octeto        CNPJ 11444777000161 only in the other-name, OCTET STRING
# san-texto         CNPJ 11222333000181 only in the other-name, PrintableString
# ecpf              e-CPF: CPF 12345678909 in the other-name 2.16.76.1.3.1
# vencido           e-CNPJ valid in 2020 only
# outra-ac          e-CNPJ of 11444777000161 issued by outra-ca
# longo             e-CNPJ valid until 2055 (GeneralizedTime)
# antigo            e-CNPJ that ended on 31/12/1999 12:00 UTC (UTCTime "99")
# servidor          TLS server certificate for 127.0.0.1 and localhost
set -eu
DEST=$1
mkdir -p "$DEST"
cd "$DEST"
SENHA=1234

ca_config() { # NAME
    mkdir -p "db-$1/novos"
    : > "db-$1/index.txt"
    cat > "$1.cnf" <<CNF
[ ca ]
default_ca = padrao
[ padrao ]
dir = db-$1
database = \$dir/index.txt
new_certs_dir = \$dir/novos
serial = \$dir/serial
default_md = sha256
policy = politica
unique_subject = no
copy_extensions = none
[ politica ]
countryName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
[ ext_ecnpj ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181
[ ext_outra ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:11444777000161
[ ext_san_octeto ]
basicConstraints = CA:FALSE
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:11444777000161
[ ext_san_texto ]
basicConstraints = CA:FALSE
subjectAltName = otherName:2.16.76.1.3.3;PRINTABLESTRING:11222333000181
[ ext_ecpf ]
basicConstraints = CA:FALSE
subjectAltName = otherName:2.16.76.1.3.1;OCTETSTRING:010119801234567890900000000000000000000000000SSPSP
[ ext_servidor ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
CNF
}

raiz() { # NAME CN SERIAL
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 7300 \
        -subj "/C=BR/O=ICP-Brasil/CN=$2" -addext "basicConstraints=critical,CA:TRUE" \
        -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    ca_config "$1"
    echo "$3" > "db-$1/serial"
}

folha() { # NAME CA SUBJECT EXTENSION [openssl ca date options...]
    nome=$1 ca=$2 subj=$3 ext=$4
    shift 4
    openssl req -new -newkey rsa:2048 -nodes -keyout "$nome.key" -out "$nome.csr" -subj "$subj" 2>/dev/null
    openssl ca -batch -notext -config "$ca.cnf" -cert "$ca.pem" -keyfile "$ca.key" -in "$nome.csr" \
        -out "$nome.pem" -extensions "$ext" "$@" 2>/dev/null
    openssl pkcs12 -export -inkey "$nome.key" -in "$nome.pem" -certfile "$ca.pem" -name "$nome" \
        -passout "pass:$SENHA" -out "$nome.pfx"
    openssl pkcs12 -export -legacy -inkey "$nome.key" -in "$nome.pem" -certfile "$ca.pem" -name "$nome" \
        -passout "pass:$SENHA" -out "$nome-legacy.pfx"
}

raiz ca "AC TESTE SERPRO RFB" 0A1B2C3D4E5F6071
raiz outra-ca "AC OUTRA TESTE" 7F00000000000001

folha ecnpj ca "/C=BR/O=ICP-Brasil/OU=Teste/CN=EMPRESA TESTE LTDA:11222333000181" ext_ecnpj -days 730
folha san-octeto ca "/C=BR/O=ICP-Brasil/CN=EMPRESA SAN OCTETO LTDA" ext_san_octeto -days 730
folha san-texto ca "/C=BR/O=ICP-Brasil/CN=EMPRESA SAN TEXTO LTDA" ext_san_texto -days 730
folha ecpf ca "/C=BR/O=ICP-Brasil/CN=FULANO DE TAL" ext_ecpf -days 730
folha vencido ca "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE LTDA:11222333000181" ext_ecnpj \
    -startdate 20200101000000Z -enddate 20210101000000Z
folha outra-ac outra-ca "/C=BR/O=ICP-Brasil/CN=OUTRA EMPRESA LTDA:11444777000161" ext_outra -days 730
folha longo ca "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE LTDA:11222333000181" ext_ecnpj -enddate 20550101000000Z
folha antigo ca "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE LTDA:11222333000181" ext_ecnpj \
    -startdate 980101000000Z -enddate 991231120000Z
folha servidor ca "/C=BR/O=Teste/CN=127.0.0.1" ext_servidor -days 730

rm -f ./*.csr
