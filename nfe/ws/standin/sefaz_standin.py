#!/usr/bin/python3
"""Stand-in tax authority for the NF-e web services, on 127.0.0.1 over HTTPS.

  sefaz_standin.py serve DIR [--port N] [--idle SECONDS] [--enquanto PID]
                         [--enquanto-trava FILE]
  sefaz_standin.py contar DIR

serve prepares DIR once and serves until it is stopped (by its PID) or until
it has had no request for --idle seconds (default 600); with --enquanto, until
the process PID has ended instead, however long it stays idle; with
--enquanto-trava, until no other process holds the lock (flock) of FILE. In
DIR it keeps:

  certs/         ca.pem, servidor.pem/.key, cliente.pfx and expirado.pfx
                 (password Senha.Standin#7, CNPJ 11222333000181 in the subject), made
                 once with openssl
  porta          the port it listens on, written when it is ready
  ZURoNFeServicos.ini  the services table with every address replaced by
                 https://127.0.0.1:PORT/<section>/<key>
  nfe.ini        an NF-e configuration that uses the table and the client PFX
  controle.json  optional, read on every request: how to answer (below)
  estado/        what it has received and decided, one file per item in a
                 folder per kind (pedidos, protocolos, autorizadas, eventos,
                 inutilizacoes, recibos, cadastros, cscs, distribuicao);
                 "contar DIR" prints "kind count" per line
  erros.log      answers of its own that failed their schema (should stay empty)

Every answer carries the header X-Standin-Processamento: the microseconds the
stand-in spent on the request, from its request line to its answer.

Requests must be HTTPS with a client certificate of its CA, a well-formed SOAP
1.2 envelope, a SOAP action that belongs to the path's service and a message
that passes the official schemas; tpAmb must match the section's environment
(else 252) and every signature must verify (else 297/298).

controle.json maps a service stem (the key without its version, in any letter
case, e.g. "NfeStatusServico") or "*" to a dict:
  {"falha": "demora", "segundos": S}   hold the answer S seconds
  {"falha": "fechar"}                  process, then close without answering
  {"falha": "http500"}                 HTTP 500 with a SOAP Fault
  {"falha": "html"}                    HTTP 200 with an HTML page
  {"falha": "envelope"}                HTTP 200 with an envelope without result
  {"cStat": N, "xMotivo": T}           answer with that status
  {"prefixo": "soap"|"env"|"", "declaracao": true|false}
  {"embrulhar": true}                  the answer (with its XML declaration) written as escaped
                                       text inside the result element, as some services send it
  {"conexao": "fechar"}                close the connection after each answer
  {"trocar": [[A, B], ...]}            the answer with every text A replaced by B (an answer
                                       that speaks of another document than the request's)
  {"dhRecbto": T}                      every dhRecbto of the answer reads T (two answers of
                                       one request alike to the byte, as within one second)
  {"falha": "reter"}                   hold each request unprocessed until the service's entry
                                       of controle.json changes; then the held requests are
                                       processed in the order they came
  {"sortear": [C, ...], "semente": S}  each request draws one of the dicts C (merged over the
                                       rest of the entry), from a sequence fixed by S; the draws
                                       are logged in estado/sorteios.log
Besides the services, controle.json may hold:
  "toleranciaEmissao": S               the seconds an NFC-e in normal emission may be issued
                                       before it arrives (default 300; beyond them 704); false
                                       turns the check off, for clients that run on a clock of
                                       their own
"""

import base64
import copy
import fcntl
import datetime
import glob
import gzip
import importlib.util
import itertools
import http.server
import json
import os
import random
import re
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

from lxml import etree
import xmlsec

# The service modules are loaded from the checkout: no compiled copies are left beside them.
sys.dont_write_bytecode = True

AQUI = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.abspath(os.path.join(AQUI, "..", "..", ".."))
SCHEMAS = os.path.join(RAIZ, "schemas", "nfe-4.00")
TABELA = os.path.join(RAIZ, "dfe", "data", "ZURoNFeServicos.ini")

NS_SOAP = "http://www.w3.org/2003/05/soap-envelope"
NS_NFE = "http://www.portalfiscal.inf.br/nfe"
NS_DS = "http://www.w3.org/2000/09/xmldsig#"
SENHA = "Senha.Standin#7"
CNPJ = "11222333000181"
KINDS = ["pedidos", "protocolos", "autorizadas", "eventos", "inutilizacoes", "recibos", "cadastros", "cscs",
         "distribuicao"]

# Service stem (lower case) -> (WSDL names accepted, operation, result element of the answer).
SERVICOS = {
    "nfestatusservico": (("NFeStatusServico4",), "nfeStatusServicoNF", "nfeResultMsg"),
    "nfeautorizacao": (("NFeAutorizacao4",), "nfeAutorizacaoLote", "nfeResultMsg"),
    "nferetautorizacao": (("NFeRetAutorizacao4",), "nfeRetAutorizacaoLote", "nfeResultMsg"),
    "nfeconsultaprotocolo": (("NFeConsultaProtocolo4", "NFeConsulta4"), "nfeConsultaNF", "nfeResultMsg"),
    "nfeinutilizacao": (("NFeInutilizacao4",), "nfeInutilizacaoNF", "nfeResultMsg"),
    "recepcaoevento": (("NFeRecepcaoEvento4",), None, "nfeResultMsg"),
    "nfeconsultacadastro": (("CadConsultaCadastro4",), "consultaCadastro", "nfeResultMsg"),
}

# Answer header with the microseconds the stand-in spent on the request, from its request line to
# its answer.
CABECALHO_TEMPO = "X-Standin-Processamento"

# Seconds an NFC-e in normal emission may be issued before it arrives, unless controle.json says.
TOLERANCIA_EMISSAO = 300

LOCK = threading.Lock()
ULTIMO = [time.time()]
# Held requests ("reter") go on in the order they came: each takes a ticket.
FILA = threading.Condition()
BILHETES = {"emitido": 0, "vez": 1}

# Answer makers of the services beyond the status, by service stem. Each comes
# from a module of this folder named servico_*.py whose registrar(standin)
# receives this module: it may add rows to SERVICOS, reasons to MOTIVOS, kinds
# to KINDS and its answer maker to RESPOSTAS. An answer maker takes a Pedido
# and returns the answer element's text (without the SOAP envelope).
RESPOSTAS = {}


class Pedido:
    """What an answer maker gets: the request and the checks already made.

    cStat/xMotivo hold 107 when the message passed its schema, its environment
    and its signatures, else the rejection found (215, 252, 297, 298) or the
    status forced by controle.json."""

    def __init__(self, **campos):
        self.__dict__.update(campos)


def carregar_servicos():
    for caminho in sorted(glob.glob(os.path.join(AQUI, "servico_*.py"))):
        nome = os.path.splitext(os.path.basename(caminho))[0]
        carga = importlib.util.spec_from_file_location(nome, caminho)
        modulo = importlib.util.module_from_spec(carga)
        carga.loader.exec_module(modulo)
        modulo.registrar(sys.modules[__name__])


# --- preparation ------------------------------------------------------------------------------

CA_CNF = """[ ca ]
default_ca = padrao
[ padrao ]
dir = db
database = $dir/index.txt
new_certs_dir = $dir/novos
serial = $dir/serial
default_md = sha256
policy = politica
unique_subject = no
copy_extensions = none
[ politica ]
countryName = optional
organizationName = optional
commonName = supplied
[ ext_cliente ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181
[ ext_servidor ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
"""


def sh(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def fazer_certificados(pasta):
    if os.path.exists(os.path.join(pasta, "pronto")):
        return
    os.makedirs(os.path.join(pasta, "db", "novos"), exist_ok=True)
    open(os.path.join(pasta, "db", "index.txt"), "w").close()
    with open(os.path.join(pasta, "db", "serial"), "w") as f:
        f.write("1000\n")
    with open(os.path.join(pasta, "ca.cnf"), "w") as f:
        f.write(CA_CNF)
    sh(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "3650", "-subj", "/C=BR/O=Teste/CN=AC SEFAZ STANDIN",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"], pasta)

    def folha(nome, subj, ext, datas):
        sh(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", nome + ".key", "-out",
            nome + ".csr", "-subj", subj], pasta)
        sh(["openssl", "ca", "-batch", "-notext", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key",
            "-in", nome + ".csr", "-out", nome + ".pem", "-extensions", ext] + datas, pasta)

    folha("servidor", "/C=BR/O=Teste/CN=127.0.0.1", "ext_servidor", ["-days", "3650"])
    for nome, datas in (("cliente", ["-days", "3650"]),
                        ("expirado", ["-startdate", "20200101000000Z", "-enddate", "20210101000000Z"])):
        folha(nome, "/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE LTDA:" + CNPJ, "ext_cliente", datas)
        sh(["openssl", "pkcs12", "-export", "-inkey", nome + ".key", "-in", nome + ".pem", "-certfile", "ca.pem",
            "-name", nome, "-passout", "pass:" + SENHA, "-out", nome + ".pfx"], pasta)
    open(os.path.join(pasta, "pronto"), "w").close()


def escrever_tabela(destino, porta):
    """The services table with every address of the NFe_/NFCe_ sections pointed at us."""
    with open(TABELA, "rb") as f:
        texto = f.read().decode("cp1252")
    saida = []
    secao = ""
    for linha in texto.splitlines():
        s = linha.strip()
        if s.startswith("["):
            secao = s[1:s.index("]")] if "]" in s else ""
        elif (secao.startswith("NFe_") or secao.startswith("NFCe_")) and "=" in s and not s.startswith(";"):
            chave, valor = s.split("=", 1)
            if chave not in ("Usar", "WSDL", "SoapAction") and valor:
                linha = "%s=https://127.0.0.1:%d/%s/%s" % (chave, porta, secao, chave)
        saida.append(linha)
    with open(destino, "wb") as f:
        f.write(("\r\n".join(saida) + "\r\n").encode("cp1252"))


def escrever_ini(pasta, porta):
    certs = os.path.join(pasta, "certs")
    senha = base64.b64encode(SENHA.encode()).decode()
    texto = """[DFe]
UF=SP
SSLCryptLib=1
SSLHttpLib=3
SSLXmlSignLib=4
ArquivoPFX={certs}/cliente.pfx
Senha={senha}
VerificarValidade=1
CABundle={certs}/ca.pem
[NFe]
Ambiente=1
ModeloDF=0
VersaoDF=3
Timeout=5000
SalvarGer=1
SalvarWS=1
PathSalvar={pasta}/cliente/Docs
PathSchemas={schemas}
IniServicos={pasta}/ZURoNFeServicos.ini
""".format(certs=certs, senha=senha, pasta=pasta, schemas=SCHEMAS)
    with open(os.path.join(pasta, "nfe.ini"), "w") as f:
        f.write(texto)


# --- state ------------------------------------------------------------------------------------

_PEDIDOS = itertools.count(1)


def guardar(pasta, tipo, nome, conteudo):
    d = os.path.join(pasta, "estado", tipo)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, nome), "wb") as f:
        f.write(conteudo if isinstance(conteudo, bytes) else conteudo.encode("utf-8"))


def contar(pasta):
    for tipo in KINDS:
        d = os.path.join(pasta, "estado", tipo)
        print(tipo, len(os.listdir(d)) if os.path.isdir(d) else 0)


# --- checks -----------------------------------------------------------------------------------

_schemas = {}


def schema(nome):
    with LOCK:
        if nome not in _schemas:
            caminho = os.path.join(SCHEMAS, nome)
            _schemas[nome] = etree.XMLSchema(etree.parse(caminho)) if os.path.exists(caminho) else None
        return _schemas[nome]


# Checks of messages whose schema is not found by root name + _v + versao (a
# schema file named otherwise, a message without official schema): root local
# name -> function(element) returning None or the error text. Filled by the
# servico_*.py modules.
VALIDADORES = {}


def validar(elemento):
    """None when the element passes its schema (root name + _v + versao), else the error text."""
    raiz = etree.QName(elemento).localname
    if raiz in VALIDADORES:
        return VALIDADORES[raiz](elemento)
    versao = elemento.get("versao", "")
    xsd = schema("%s_v%s.xsd" % (raiz, versao))
    if xsd is None:
        return "schema de %s versao %s desconhecido" % (raiz, versao)
    doc = etree.fromstring(etree.tostring(elemento))
    if xsd.validate(doc):
        return None
    return str(xsd.error_log.last_error)


def sem_contexto(elemento):
    """A copy of the element without the namespace declarations it inherits and
    does not use (the SOAP envelope's): the signed part as its signer wrote it."""
    copia = copy.deepcopy(elemento)
    etree.cleanup_namespaces(copia)
    return copia


def verificar_assinaturas(pasta, elemento):
    """0 when every signature is right, else 297 (does not verify) or 298 (not the expected form)."""
    for sig in elemento.iter("{%s}Signature" % NS_DS):
        metodos = [e.get("Algorithm") for e in sig.iter()
                   if etree.QName(e).localname in ("CanonicalizationMethod", "SignatureMethod", "Transform")]
        esperados = {"http://www.w3.org/TR/2001/REC-xml-c14n-20010315",
                     "http://www.w3.org/2000/09/xmldsig#rsa-sha1",
                     "http://www.w3.org/2000/09/xmldsig#enveloped-signature"}
        if not set(metodos) <= esperados or "http://www.w3.org/2000/09/xmldsig#rsa-sha1" not in metodos:
            return 298
        assinado = sig.getparent()
        if not assinatura_confere(pasta, etree.tostring(sem_contexto(assinado))):
            return 297
    return 0


def assinatura_confere(pasta, texto):
    """Whether the first signature of the document verifies, its certificate issued by our CA (the
    check of "xmlsec1 --verify --trusted-pem ca.pem --id-attr:Id <every element with an Id>"), in
    process. A keys manager per check: the CA is read each time, so a check never sees another's."""
    doc = etree.fromstring(texto)
    sig = next(doc.iter("{%s}Signature" % NS_DS), None)
    if sig is None:
        return False
    # Two elements with one Id make the reference ambiguous: refused, as xmlsec1 does.
    ids = [e.get("Id") for e in doc.iter() if e.get("Id") is not None]
    if len(ids) != len(set(ids)):
        return False
    xmlsec.tree.add_ids(doc, ["Id"])
    chaves = xmlsec.KeysManager()
    chaves.load_cert(os.path.join(pasta, "certs", "ca.pem"), xmlsec.constants.KeyDataFormatCertPem,
                     xmlsec.constants.KeyDataTypeTrusted)
    try:
        xmlsec.SignatureContext(chaves).verify(sig)
    except xmlsec.Error:
        return False
    return True


# --- answers ----------------------------------------------------------------------------------

MOTIVOS = {
    107: "Serviço em Operação",
    108: "Serviço Paralisado Momentaneamente (curto prazo)",
    109: "Serviço Paralisado sem Previsão",
    215: "Rejeição: Falha no schema XML",
    252: "Rejeição: Ambiente informado diverge do Ambiente de recebimento",
    297: "Rejeição: Assinatura difere do calculado",
    298: "Rejeição: Assinatura difere do padrão do Sistema",
}


def proximo_sorteio(pasta):
    """The number of the next draw of "sortear"; the caller holds LOCK."""
    arq = os.path.join(pasta, "estado", "sorteio")
    try:
        with open(arq) as f:
            n = int(f.read().strip() or 0)
    except (OSError, ValueError):
        n = 0
    with open(arq, "w") as f:
        f.write(str(n + 1))
    return n + 1


def agora():
    tz = datetime.timezone(datetime.timedelta(hours=-3))
    return datetime.datetime.now(tz).replace(microsecond=0).isoformat()


def resposta_status(pedido, tpAmb, cStat, xMotivo):
    cUF = pedido.findtext("{%s}cUF" % NS_NFE) or "35"
    return ('<retConsStatServ xmlns="%s" versao="4.00"><tpAmb>%s</tpAmb><verAplic>STANDIN-1.0</verAplic>'
            '<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto><tMed>1</tMed>'
            '</retConsStatServ>') % (NS_NFE, tpAmb, cStat, escape(xMotivo), cUF, agora())


def escape(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def envelope(conteudo, wsdl, resultado, prefixo, declaracao, embrulhar=False):
    if embrulhar:
        conteudo = escape('<?xml version="1.0" encoding="utf-8"?>' + conteudo)
    p = prefixo + ":" if prefixo else ""
    ns = (' xmlns:%s="%s"' % (prefixo, NS_SOAP)) if prefixo else (' xmlns="%s"' % NS_SOAP)
    corpo = '<%s xmlns="%s/wsdl/%s">%s</%s>' % (resultado, NS_NFE, wsdl, conteudo, resultado)
    texto = '<%sEnvelope%s><%sBody>%s</%sBody></%sEnvelope>' % (p, ns, p, corpo, p, p)
    if declaracao:
        texto = '<?xml version="1.0" encoding="utf-8"?>' + texto
    return texto


def fault(texto):
    return ('<soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value>'
            '</soap:Code><soap:Reason><soap:Text xml:lang="pt">%s</soap:Text></soap:Reason></soap:Fault>'
            '</soap:Body></soap:Envelope>') % (NS_SOAP, escape(texto))


# --- server -----------------------------------------------------------------------------------

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def parse_request(self):
        # The request line has arrived: from here on the time is the stand-in's own, reported in
        # the answer (X-Standin-Processamento) so a client can tell it from its own share.
        self.inicio = time.perf_counter()
        self.chegada = time.time()
        return super().parse_request()

    def tolerancia_emissao(self):
        """The seconds an NFC-e's dhEmi may lie before its arrival, or None when not checked."""
        try:
            with open(os.path.join(self.server.pasta, "controle.json")) as f:
                c = json.load(f)
        except (OSError, ValueError):
            c = {}
        valor = c.get("toleranciaEmissao", TOLERANCIA_EMISSAO) if isinstance(c, dict) else TOLERANCIA_EMISSAO
        if valor is None or isinstance(valor, bool) or not isinstance(valor, (int, float)):
            return None
        return float(valor)

    def controle(self, stem, sortear=True):
        try:
            with open(os.path.join(self.server.pasta, "controle.json")) as f:
                c = json.load(f)
        except (OSError, ValueError):
            return {}
        valor = c.get("*", {})
        for chave, v in c.items():
            if chave.lower() == stem:
                valor = v
                break
        if not sortear or not isinstance(valor, dict) or not valor.get("sortear"):
            return valor
        with LOCK:
            n = proximo_sorteio(self.server.pasta)
        escolha = random.Random("%s-%d" % (valor.get("semente", 0), n)).choice(valor["sortear"])
        sorteado = {k: v for k, v in valor.items() if k not in ("sortear", "semente")}
        sorteado.update(escolha if isinstance(escolha, dict) else {})
        with LOCK:
            with open(os.path.join(self.server.pasta, "estado", "sorteios.log"), "a") as f:
                f.write("%d %s %s\n" % (n, stem, json.dumps(escolha, sort_keys=True)))
        return sorteado

    def reter(self, stem):
        """Holds the request while the service's entry of controle.json stays as it was,
        then waits for the requests held before it."""
        antes = json.dumps(self.controle(stem, sortear=False), sort_keys=True)
        with FILA:
            BILHETES["emitido"] += 1
            bilhete = BILHETES["emitido"]
        while json.dumps(self.controle(stem, sortear=False), sort_keys=True) == antes:
            time.sleep(0.05)
        with FILA:
            while BILHETES["vez"] != bilhete:
                FILA.wait(0.5)

    def liberar_vez(self):
        with FILA:
            BILHETES["vez"] += 1
            FILA.notify_all()

    def responder(self, codigo, corpo, tipo="application/soap+xml; charset=utf-8", fechar=False):
        dados = corpo.encode("utf-8")
        self.send_response(codigo)
        self.send_header("Content-Type", tipo)
        self.send_header(CABECALHO_TEMPO, "%d" % round((time.perf_counter() - self.inicio) * 1e6))
        self.send_header("Content-Length", str(len(dados)))
        if fechar:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(dados)
        self.wfile.flush()

    def do_GET(self):
        ULTIMO[0] = time.time()
        self.responder(200, "<html><body>stand-in</body></html>", "text/html")

    def do_POST(self):
        ULTIMO[0] = time.time()
        pasta = self.server.pasta
        corpo = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        partes = self.path.strip("/").split("/")
        if len(partes) != 2:
            return self.responder(404, fault("caminho desconhecido: " + self.path))
        secao, chave = partes
        stem = chave.split("_")[0].lower()
        ctl = self.controle(stem)
        fechar = ctl.get("conexao") == "fechar"
        servico = SERVICOS.get(stem)
        if servico is None:
            return self.responder(500, fault("servico desconhecido: " + chave), fechar=fechar)
        wsdls, operacao, resultado = servico

        # SOAP action: the transport's header, or the action parameter of the content type.
        acao = (self.headers.get("SOAPAction") or "").strip().strip('"')
        if not acao:
            m = re.search(r'action="([^"]*)"', self.headers.get("Content-Type", ""))
            acao = m.group(1) if m else ""
        aceitas = ["%s/wsdl/%s/%s" % (NS_NFE, w, operacao) for w in wsdls if operacao]
        # A zipped message goes to the operation's "ZIP" action.
        aceitas += [a + "ZIP" for a in aceitas]
        if operacao is None:
            aceitas = [a for a in [acao] if any("/wsdl/%s/" % w in a for w in wsdls)]
        if acao not in aceitas:
            return self.responder(500, fault("SOAPAction inesperada para %s: %s" % (chave, acao)), fechar=fechar)

        try:
            parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False)
            env = etree.fromstring(corpo, parser)
        except etree.XMLSyntaxError as e:
            return self.responder(500, fault("XML mal formado: %s" % e), fechar=fechar)
        body = env.find("{%s}Body" % NS_SOAP)
        # A zipped message (nfeDadosMsgZip) holds Base64 of the gzip of its text.
        zipado = body is not None and len(body) == 1 and etree.QName(body[0]).localname == "nfeDadosMsgZip"
        if etree.QName(env).namespace != NS_SOAP or etree.QName(env).localname != "Envelope" or body is None \
                or len(body) != 1 or (len(body[0]) != 1 and not zipado):
            return self.responder(500, fault("envelope SOAP 1.2 invalido"), fechar=fechar)
        wsdl_ns = etree.QName(body[0]).namespace or ""
        if not any(wsdl_ns == "%s/wsdl/%s" % (NS_NFE, w) for w in wsdls):
            return self.responder(500, fault("namespace do servico inesperado: " + wsdl_ns), fechar=fechar)
        if zipado:
            try:
                pedido = etree.fromstring(gzip.decompress(base64.b64decode((body[0].text or "").strip())), parser)
            except (ValueError, OSError, etree.XMLSyntaxError) as e:
                return self.responder(500, fault("nfeDadosMsgZip invalido: %s" % e), fechar=fechar)
        else:
            pedido = body[0][0]
            # A service whose body element wraps a bare nfeDadosMsg (distribution,
            # the MT registry): the message is inside it.
            if etree.QName(pedido).localname == "nfeDadosMsg" and len(pedido) == 1:
                pedido = pedido[0]

        # One file per request, however many come in one second: a thread's
        # number is reused once it ends, so the process and a count tell them apart.
        nome = "%s-%d-%d-%s.xml" % (time.strftime("%Y%m%d%H%M%S"), os.getpid(), next(_PEDIDOS), stem)
        guardar(pasta, "pedidos", nome, corpo)

        if ctl.get("falha") == "reter":
            self.reter(stem)
            ctl = {k: v for k, v in ctl.items() if k != "falha"}
            try:
                return self.atender(pasta, secao, chave, stem, corpo, pedido, ctl, fechar, wsdls, resultado)
            except OSError:
                return None
            finally:
                self.liberar_vez()
        return self.atender(pasta, secao, chave, stem, corpo, pedido, ctl, fechar, wsdls, resultado)

    def atender(self, pasta, secao, chave, stem, corpo, pedido, ctl, fechar, wsdls, resultado):

        tpAmb = "1" if secao.endswith("_P") else "2"
        cStat, xMotivo = 107, MOTIVOS[107]
        erro = validar(pedido)
        if erro is not None:
            cStat, xMotivo = 215, MOTIVOS[215]
        elif (pedido.findtext(".//{%s}tpAmb" % NS_NFE) or "") != tpAmb:
            cStat, xMotivo = 252, MOTIVOS[252]
        else:
            r = verificar_assinaturas(pasta, pedido)
            if r:
                cStat, xMotivo = r, MOTIVOS[r]
        if cStat == 107 and "cStat" in ctl:
            cStat = int(ctl["cStat"])
            xMotivo = ctl.get("xMotivo", MOTIVOS.get(cStat, "Rejeição"))

        gerar = RESPOSTAS.get(stem)
        if gerar is None:
            resposta = resposta_status(pedido, tpAmb, cStat, xMotivo)
        else:
            resposta = gerar(Pedido(pasta=pasta, secao=secao, chave=chave, stem=stem, tpAmb=tpAmb, corpo=corpo,
                                    pedido=pedido, cStat=cStat, xMotivo=xMotivo, ctl=ctl, erro=erro,
                                    chegada=self.chegada, tolerancia=self.tolerancia_emissao()))
        for antes, depois in ctl.get("trocar", []):
            resposta = resposta.replace(antes, depois)
        if "dhRecbto" in ctl:
            resposta = re.sub(r"<dhRecbto>[^<]*</dhRecbto>", "<dhRecbto>%s</dhRecbto>" % ctl["dhRecbto"],
                              resposta)
        falha = validar(etree.fromstring(resposta.encode("utf-8")))
        if falha:
            with open(os.path.join(pasta, "erros.log"), "a") as f:
                f.write("%s: %s\n" % (stem, falha))

        modo = ctl.get("falha")
        if modo == "demora":
            time.sleep(float(ctl.get("segundos", 10)))
        if modo == "fechar":
            self.close_connection = True
            return
        if modo == "http500":
            return self.responder(500, fault("Erro interno do servidor"), fechar=fechar)
        if modo == "html":
            return self.responder(200, "<html><head><title>Erro</title></head><body><p>Servico indisponivel"
                                       "</body></html>", "text/html; charset=utf-8", fechar=fechar)
        if modo == "envelope":
            return self.responder(200, '<soap:Envelope xmlns:soap="%s"><soap:Body><outraCoisa>'
                                       '<cStat>107</cStat></outraCoisa></soap:Body></soap:Envelope>' % NS_SOAP,
                                  fechar=fechar)
        self.responder(200, envelope(resposta, wsdls[0], resultado, ctl.get("prefixo", "soap"),
                                     bool(ctl.get("declaracao", False)), bool(ctl.get("embrulhar", False))),
                       fechar=fechar)


class Servidor(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, endereco, pasta, contexto):
        self.pasta = pasta
        self.contexto = contexto
        super().__init__(endereco, Handler)

    def get_request(self):
        sock, endereco = self.socket.accept()
        return sock, endereco

    def process_request_thread(self, request, client_address):
        # The handshake runs on the connection's own thread.
        try:
            request.settimeout(30)
            # Headers and body go out at once, not held back waiting for an acknowledgement.
            request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            tls = self.contexto.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            try:
                request.close()
            except OSError:
                pass
            return
        super().process_request_thread(tls, client_address)


def processo_vivo(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def trava_segura(arquivo):
    """Whether another process holds the lock of the open file (shared or
    whole): a whole lock of its own is refused then. Taken, it is let go at
    once."""
    try:
        fcntl.flock(arquivo, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        return True
    fcntl.flock(arquivo, fcntl.LOCK_UN)
    return False


def servir(pasta, porta, ocioso, enquanto=0, trava=None):
    # Tied to the lock the demo's checkouts hold, through a description of
    # its own (a missing file ends it here, before it announces a port).
    travado = open(trava, "rb") if trava else None
    pasta = os.path.abspath(pasta)
    os.makedirs(pasta, exist_ok=True)
    certs = os.path.join(pasta, "certs")
    os.makedirs(certs, exist_ok=True)
    fazer_certificados(certs)
    for tipo in KINDS:
        os.makedirs(os.path.join(pasta, "estado", tipo), exist_ok=True)

    contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexto.load_cert_chain(os.path.join(certs, "servidor.pem"), os.path.join(certs, "servidor.key"))
    contexto.load_verify_locations(os.path.join(certs, "ca.pem"))
    contexto.verify_mode = ssl.CERT_REQUIRED

    servidor = Servidor(("127.0.0.1", porta), pasta, contexto)
    porta = servidor.server_address[1]
    escrever_tabela(os.path.join(pasta, "ZURoNFeServicos.ini"), porta)
    escrever_ini(pasta, porta)
    with open(os.path.join(pasta, "porta.novo"), "w") as f:
        f.write(str(porta))
    os.replace(os.path.join(pasta, "porta.novo"), os.path.join(pasta, "porta"))

    def ativo():
        if travado:
            return trava_segura(travado)
        # Tied to a process (a checkout the demo runs), idleness does not end it.
        if enquanto:
            return processo_vivo(enquanto)
        return time.time() - ULTIMO[0] < ocioso

    def vigia():
        while ativo():
            time.sleep(0.5 if travado else 1)
        servidor.shutdown()

    threading.Thread(target=vigia, daemon=True).start()
    servidor.serve_forever(poll_interval=0.2)


def main(argv):
    carregar_servicos()
    if len(argv) >= 2 and argv[0] == "contar":
        contar(argv[1])
        return 0
    if len(argv) >= 2 and argv[0] == "serve":
        porta, ocioso, enquanto, trava = 0, 600.0, 0, None
        resto = argv[2:]
        while resto:
            if resto[0] == "--port" and len(resto) > 1:
                porta = int(resto[1])
            elif resto[0] == "--idle" and len(resto) > 1:
                ocioso = float(resto[1])
            elif resto[0] == "--enquanto" and len(resto) > 1:
                enquanto = int(resto[1])
            elif resto[0] == "--enquanto-trava" and len(resto) > 1:
                trava = resto[1]
            else:
                break
            resto = resto[2:]
        servir(argv[1], porta, ocioso, enquanto, trava)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
