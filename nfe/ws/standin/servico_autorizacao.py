"""Batch authorisation (enviNFe) and receipt query (consReciNFe) of the stand-in.

Every note of a batch that passed the core checks is judged on its own:
  - an NFC-e must carry infNFeSupl: the hash of its qrCode is recomputed over the
    text's own parameters with the stand-in's CSC (IdCSC/CSC below, also written
    into nfe.ini), and those parameters must be the note's (key, environment,
    emission time, totals, digest, recipient, CSC id); else 464. The QR base and
    urlChave must be addresses of the note's state in the stand-in's table
    (else 395 / 878);
  - a key already authorised gets 204 with the earlier protocol number;
  - otherwise 100, protocol number from the stand-in's counter, digVal = the
    note's DigestValue, and the nfeProc is written to
    estado/autorizadas/<key>-procNFe.xml.

indSinc 1 answers 104 with the protocol at once; indSinc 0 answers 103 with a
receipt (estado/recibos/<nRec>.json) that the receipt service answers 105 as
many times as controle.json asks, then 104 with the protocols.

The stand-in keeps a ledger of the numbers it has taken (estado/numeros, one
file per state, CNPJ, model, series and number, holding the key): a second key
for a number already held, authorised or denied, gets 539 and nothing else.
A number voided (a range of estado/inutilizacoes of the key's state, year,
CNPJ, model and series) is never authorised: 206.

The payment group is held against the total: an NFC-e whose payments add up to less than
vNF gets 865; a note whose change is not what its payments exceed vNF by gets 866 (no change
given) or 869 (another amount).

An NFC-e in normal emission (tpEmis 1, 3, 6 or 7) whose dhEmi lies more than the tolerance
(controle.json's "toleranciaEmissao", 300 seconds by default) before its arrival gets 704.

controle.json, for "NfeAutorizacao":
  {"cStat": 539}       the notes are refused with 539 (nothing authorised)
  {"protocolo": N}     each note gets a protocol of status N: 110, 301, 302 and
                       303 are denials (numbered, kept in estado/denegadas, the
                       number held, the query answers them); any other N is a
                       rejection (nothing kept)
  {"cStat": 103}       an indSinc 1 batch is only received (103 + receipt)
  {"digVal": "..."}    the protocol carries that digest instead of the note's
  {"falha": "fechar"}  (core) authorise, then drop the answer
for "NfeRetAutorizacao":
  {"processando": N}   answer 105 N times for each receipt before 104
"""

import base64
import datetime
import hashlib
import json
import os

from lxml import etree

IDCSC = "000001"
CSC = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"

UFS = {11: "RO", 12: "AC", 13: "AM", 14: "RR", 15: "PA", 16: "AP", 17: "TO", 21: "MA", 22: "PI", 23: "CE",
       24: "RN", 25: "PB", 26: "PE", 27: "AL", 28: "SE", 29: "BA", 31: "MG", 32: "ES", 33: "RJ", 35: "SP",
       41: "PR", 42: "SC", 43: "RS", 50: "MS", 51: "MT", 52: "GO", 53: "DF"}

S = None  # the stand-in module


def ns(tag):
    return "{%s}%s" % (S.NS_NFE, tag)


def agora():
    return S.agora()


def proximo(pasta, nome):
    """The next number of a counter of the stand-in (estado/contadores.json);
    the caller holds S.LOCK."""
    arq = os.path.join(pasta, "estado", "contadores.json")
    try:
        with open(arq) as f:
            c = json.load(f)
    except (OSError, ValueError):
        c = {}
    c[nome] = c.get(nome, 0) + 1
    with open(arq + ".novo", "w") as f:
        json.dump(c, f)
    os.replace(arq + ".novo", arq)
    return c[nome]


def tabela(pasta, secao):
    """key -> value of one section of the stand-in's services table."""
    valores = {}
    atual = None
    with open(os.path.join(pasta, "ZURoNFeServicos.ini"), "rb") as f:
        for linha in f.read().decode("cp1252").splitlines():
            s = linha.strip()
            if s.startswith("["):
                atual = s[1:s.index("]")] if "]" in s else None
            elif atual == secao and "=" in s and not s.startswith(";"):
                k, v = s.split("=", 1)
                valores[k.strip()] = v.strip()
    return valores


def enderecos(pasta, uf, tpAmb, chave):
    secao = "NFCe_%s_%s" % (uf, "P" if tpAmb == "1" else "H")
    visto = set()
    while secao and secao not in visto:
        visto.add(secao)
        t = tabela(pasta, secao)
        achados = [v for k, v in t.items() if k.lower().startswith(chave.lower())]
        if achados:
            return achados
        secao = t.get("Usar")
    return []


def hexa(texto):
    return texto.encode("latin-1").hex()


def de_hexa(texto):
    try:
        return bytes.fromhex(texto).decode("latin-1")
    except ValueError:
        return None


def valor(texto):
    try:
        return "%.2f" % float(texto)
    except (TypeError, ValueError):
        return None


def conferir_qrcode(pasta, nfe, chave, tpAmb):
    """0 when the NFC-e's QR code and urlChave are right, else the rejection."""
    supl = nfe.find(ns("infNFeSupl"))
    if supl is None:
        return 394
    qr = (supl.findtext(ns("qrCode")) or "").strip()
    url = (supl.findtext(ns("urlChave")) or "").strip()
    inf = nfe.find(ns("infNFe"))
    ide = inf.find(ns("ide"))
    uf = UFS.get(int(ide.findtext(ns("cUF")) or 0), "")
    digest = nfe.findtext(".//{%s}DigestValue" % S.NS_DS) or ""
    dhEmi = ide.findtext(ns("dhEmi")) or ""
    tot = inf.find(ns("total")).find(ns("ICMSTot"))
    vNF, vICMS = valor(tot.findtext(ns("vNF"))), valor(tot.findtext(ns("vICMS")))
    dest = inf.find(ns("dest"))
    cDest = ""
    if dest is not None:
        cDest = dest.findtext(ns("CNPJ")) or dest.findtext(ns("CPF")) or dest.findtext(ns("idEstrangeiro")) or ""

    base = qr.split("?", 1)[0]
    if base not in [b.split("?", 1)[0] for b in enderecos(pasta, uf, tpAmb, "URL-QRCode")]:
        return 395
    if url not in enderecos(pasta, uf, tpAmb, "URL-ConsultaNFCe"):
        return 878

    if "?p=" in qr:
        texto = qr.split("?p=", 1)[1]
        if "|" not in texto:
            return 464
        entrada, hash_qr = texto.rsplit("|", 1)
        campos = entrada.split("|")
        if hashlib.sha1((entrada + CSC).encode("latin-1")).hexdigest().upper() != hash_qr:
            return 464
        offline = len(chave) == 44 and chave[34] == "9"
        if len(campos) != (7 if offline else 4) or campos[0] != chave or campos[1] != "2" or campos[2] != tpAmb:
            return 464
        if offline and (campos[3] != dhEmi[8:10] or campos[4] != vNF or de_hexa(campos[5]) != digest):
            return 464
        if not campos[-1].isdigit() or int(campos[-1]) != int(IDCSC):
            return 464
        return 0

    if "?" not in qr or "&cHashQRCode=" not in qr:
        return 464
    texto = qr.split("?", 1)[1]
    entrada, hash_qr = texto.split("&cHashQRCode=", 1)
    if hashlib.sha1((entrada + CSC).encode("latin-1")).hexdigest().upper() != hash_qr:
        return 464
    params = dict(p.split("=", 1) for p in entrada.split("&") if "=" in p)
    esperado = {"chNFe": chave, "nVersao": "100", "tpAmb": tpAmb, "vNF": vNF, "vICMS": vICMS, "cIdToken": IDCSC}
    if any(params.get(k) != v for k, v in esperado.items()):
        return 464
    if params.get("cDest", "") != cDest or de_hexa(params.get("dhEmi", "")) != dhEmi \
            or de_hexa(params.get("digVal", "")) != digest:
        return 464
    return 0


# Emission types whose NFC-e must arrive soon after its dhEmi: normal, SCAN and SVC (the
# contingency ones, off-line and EPEC, are sent later by nature).
EMISSAO_NA_HORA = ("1", "3", "6", "7")


def conferir_atraso(p, ide):
    """704 when an NFC-e issued in normal emission arrives more than the tolerance after its
    dhEmi, else 0."""
    if p.tolerancia is None or (ide.findtext(ns("tpEmis")) or "") not in EMISSAO_NA_HORA:
        return 0
    try:
        emitida = datetime.datetime.fromisoformat((ide.findtext(ns("dhEmi")) or "").strip())
    except ValueError:
        return 0
    if emitida.tzinfo is None:
        return 0
    return 704 if p.chegada - emitida.timestamp() > p.tolerancia else 0


def centavos(texto):
    """A decimal amount of the note as whole cents (None when it is no amount)."""
    try:
        inteiro, _, fracao = (texto or "").strip().partition(".")
        return int(inteiro or "0") * 100 + int((fracao + "00")[:2]) if fracao[2:].strip("0") == "" else None
    except ValueError:
        return None


def conferir_pagamentos(nfe):
    """The rejection of the note's payment group against its total, else 0: the payments of
    an NFC-e never below vNF (865); the change what the payments exceed vNF by (866 when it
    is missing, 869 when it is another amount)."""
    inf = nfe.find(ns("infNFe"))
    vNF = centavos(inf.find(ns("total")).find(ns("ICMSTot")).findtext(ns("vNF")))
    pag = inf.find(ns("pag"))
    if vNF is None or pag is None:
        return 0
    pagos = [centavos(d.findtext(ns("vPag"))) for d in pag.findall(ns("detPag"))]
    troco = centavos(pag.findtext(ns("vTroco")) or "0")
    if None in pagos or troco is None:
        return 0
    soma = sum(pagos)
    if inf.find(ns("ide")).findtext(ns("mod")) == "65" and soma < vNF:
        return 865
    if troco == 0 and soma > vNF:
        return 866
    if troco > 0 and troco != soma - vNF:
        return 869
    return 0


def protocolo(tpAmb, chave, cStat, xMotivo, nProt=None, digVal=None, dhRecbto=None):
    partes = ['<protNFe versao="4.00"><infProt>' if nProt is None else
              '<protNFe versao="4.00"><infProt Id="ID%s">' % nProt,
              "<tpAmb>%s</tpAmb><verAplic>STANDIN-1.0</verAplic><chNFe>%s</chNFe><dhRecbto>%s</dhRecbto>"
              % (tpAmb, chave, dhRecbto or agora())]
    if nProt:
        partes.append("<nProt>%s</nProt>" % nProt)
    if digVal:
        partes.append("<digVal>%s</digVal>" % digVal)
    partes.append("<cStat>%d</cStat><xMotivo>%s</xMotivo></infProt></protNFe>" % (cStat, S.escape(xMotivo)))
    return "".join(partes)


DENEGACOES = (110, 301, 302, 303)


def ler(caminho):
    """The root of an XML file of the stand-in's store, its bytes read here and parsed from
    memory: once xmlsec has loaded a certificate in the process (every signature check does),
    lxml's parse of a file by its name fails with XMLSyntaxError on a well-formed file."""
    with open(caminho, "rb") as f:
        return etree.fromstring(f.read())


def inutilizada(pasta, chave):
    """Whether the key's number lies in a range voided for its state, year, CNPJ, model and
    series; the caller holds S.LOCK. A voiding the stand-in wrote and cannot read is an error,
    never taken for a range that does not hold the number."""
    d = os.path.join(pasta, "estado", "inutilizacoes")
    if not os.path.isdir(d):
        return False
    numero, serie = int(chave[25:34]), int(chave[22:25])
    for nome in os.listdir(d):
        inf = ler(os.path.join(d, nome)).find(".//" + ns("infInut"))
        if inf is None:
            continue

        def campo(tag):
            return (inf.findtext(ns(tag)) or "").strip()
        try:
            ano, serie_faixa = int(campo("ano")) % 100, int(campo("serie"))
            inicio, fim = int(campo("nNFIni")), int(campo("nNFFin"))
        except ValueError:
            continue
        emitente = campo("CNPJ") or campo("CPF")
        if (campo("cUF") == chave[0:2] and ano == int(chave[2:4]) and emitente and chave[6:20].endswith(emitente)
                and campo("mod") == chave[20:22] and serie_faixa == serie and inicio <= numero <= fim):
            return True
    return False


def numero_da_chave(chave):
    """The ledger's name of the number a key takes: state, CNPJ, model, series and number."""
    return chave[0:2] + chave[6:34]


def dono_do_numero(pasta, chave):
    """The key that holds the key's number in the ledger, or None; the caller holds S.LOCK."""
    try:
        with open(os.path.join(pasta, "estado", "numeros", numero_da_chave(chave))) as f:
            return f.read().strip() or None
    except OSError:
        return None


def tomar_numero(pasta, chave):
    d = os.path.join(pasta, "estado", "numeros")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, numero_da_chave(chave)), "w") as f:
        f.write(chave)


def julgar(p, nfe, forcado):
    """The protocol text of one note of the batch."""
    inf = nfe.find(ns("infNFe"))
    chave = (inf.get("Id") or "")[3:]
    ide = inf.find(ns("ide"))
    digest = nfe.findtext(".//{%s}DigestValue" % S.NS_DS) or ""
    if forcado == 539:
        return protocolo(p.tpAmb, chave, 539, S.MOTIVOS[539])
    if ide.findtext(ns("mod")) == "65":
        r = conferir_qrcode(p.pasta, nfe, chave, p.tpAmb) or conferir_atraso(p, ide)
        if r:
            return protocolo(p.tpAmb, chave, r, S.MOTIVOS[r])
    r = conferir_pagamentos(nfe)
    if r:
        return protocolo(p.tpAmb, chave, r, S.MOTIVOS[r])
    pasta = os.path.join(p.pasta, "estado", "autorizadas")
    arquivo = os.path.join(pasta, "%s-procNFe.xml" % chave)
    negada = os.path.join(p.pasta, "estado", "denegadas", "%s-procNFe.xml" % chave)
    with S.LOCK:
        if inutilizada(p.pasta, chave):
            return protocolo(p.tpAmb, chave, 206, S.MOTIVOS[206])
        dono = dono_do_numero(p.pasta, chave)
        if dono is not None and dono != chave:
            return protocolo(p.tpAmb, chave, 539, "%s [chNFe:%s]" % (S.MOTIVOS[539], dono))
        if os.path.exists(negada):
            anterior = ler(negada)
            return etree.tostring(anterior.find(ns("protNFe")), encoding="unicode")
        pedido = p.ctl.get("protocolo")
        if pedido is not None and not os.path.exists(arquivo):
            pedido = int(pedido)
            if pedido not in DENEGACOES:
                return protocolo(p.tpAmb, chave, pedido, S.MOTIVOS.get(pedido, "Rejeição: %d" % pedido))
            nProt = "1%s%s%010d" % (chave[0:2], chave[2:4], proximo(p.pasta, "nProt"))
            texto = protocolo(p.tpAmb, chave, pedido, S.MOTIVOS[pedido], nProt=nProt, digVal=digest)
            proc = '<nfeProc xmlns="%s" versao="4.00">%s%s</nfeProc>' % (
                S.NS_NFE, etree.tostring(S.sem_contexto(nfe), encoding="unicode"), texto)
            os.makedirs(os.path.dirname(negada), exist_ok=True)
            with open(negada + ".novo", "wb") as f:
                f.write(proc.encode("utf-8"))
            os.replace(negada + ".novo", negada)
            tomar_numero(p.pasta, chave)
            return texto
        if os.path.exists(arquivo):
            anterior = ler(arquivo)
            nProt = anterior.findtext(".//" + ns("nProt"))
            dh = anterior.findtext(".//" + ns("dhRecbto"))
            return protocolo(p.tpAmb, chave, 204, "%s [nProt:%s][dhAut:%s]" % (S.MOTIVOS[204], nProt, dh),
                             nProt=nProt, dhRecbto=dh)
        nProt = "1%s%s%010d" % (chave[0:2], chave[2:4], proximo(p.pasta, "nProt"))
        texto = protocolo(p.tpAmb, chave, 100, S.MOTIVOS[100], nProt=nProt, digVal=p.ctl.get("digVal", digest))
        proc = '<nfeProc xmlns="%s" versao="4.00">%s%s</nfeProc>' % (
            S.NS_NFE, etree.tostring(S.sem_contexto(nfe), encoding="unicode"), texto)
        os.makedirs(pasta, exist_ok=True)
        with open(arquivo + ".novo", "wb") as f:
            f.write(proc.encode("utf-8"))
        os.replace(arquivo + ".novo", arquivo)
        tomar_numero(p.pasta, chave)
    return texto


def autorizar(p):
    cUF = p.pedido.findtext(".//" + ns("cUF")) or "35"
    inicio = '<retEnviNFe xmlns="%s" versao="4.00"><tpAmb>%s</tpAmb><verAplic>STANDIN-1.0</verAplic>' % (
        S.NS_NFE, p.tpAmb)
    if p.cStat not in (107, 103, 539):
        return inicio + "<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto></retEnviNFe>" % (
            p.cStat, S.escape(p.xMotivo), cUF, agora())
    sincrono = p.pedido.findtext(ns("indSinc")) == "1" and p.cStat != 103
    notas = p.pedido.findall(ns("NFe"))
    protocolos = [julgar(p, nfe, p.cStat) for nfe in notas]
    if sincrono:
        return inicio + "<cStat>104</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>%s" \
                        "</retEnviNFe>" % (S.MOTIVOS[104], cUF, agora(), protocolos[0] if protocolos else "")
    with S.LOCK:
        nRec = "%s1%012d" % (cUF, proximo(p.pasta, "nRec"))
    S.guardar(p.pasta, "recibos", nRec + ".json",
              json.dumps({"cUF": cUF, "tpAmb": p.tpAmb, "protocolos": protocolos, "consultas": 0}))
    return inicio + "<cStat>103</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>" \
                    "<infRec><nRec>%s</nRec><tMed>1</tMed></infRec></retEnviNFe>" % (S.MOTIVOS[103], cUF, agora(), nRec)


def consultar_recibo(p):
    nRec = p.pedido.findtext(ns("nRec")) or ""
    arquivo = os.path.join(p.pasta, "estado", "recibos", nRec + ".json")
    inicio = '<retConsReciNFe xmlns="%s" versao="4.00"><tpAmb>%s</tpAmb><verAplic>STANDIN-1.0</verAplic>' \
             '<nRec>%s</nRec>' % (S.NS_NFE, p.tpAmb, nRec)
    if p.cStat != 107:
        return inicio + "<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>35</cUF><dhRecbto>%s</dhRecbto>" \
                        "</retConsReciNFe>" % (p.cStat, S.escape(p.xMotivo), agora())
    with S.LOCK:
        try:
            with open(arquivo) as f:
                recibo = json.load(f)
        except (OSError, ValueError):
            recibo = None
        if recibo is not None and recibo["consultas"] < int(p.ctl.get("processando", 0)):
            recibo["consultas"] += 1
            with open(arquivo, "w") as f:
                json.dump(recibo, f)
            cStat = 105
        else:
            cStat = 104 if recibo is not None else 106
    cUF = recibo["cUF"] if recibo else "35"
    texto = inicio + "<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto>" % (
        cStat, S.MOTIVOS[cStat], cUF, agora())
    if cStat == 104:
        texto += "".join(recibo["protocolos"])
    return texto + "</retConsReciNFe>"


def registrar(standin):
    global S
    S = standin
    standin.MOTIVOS.update({
        100: "Autorizado o uso da NF-e",
        103: "Lote recebido com sucesso",
        104: "Lote processado",
        105: "Lote em processamento",
        106: "Lote não localizado",
        204: "Rejeição: Duplicidade de NF-e",
        206: "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ",
        394: "Rejeição: Nota Fiscal sem a informação do QR-Code",
        395: "Rejeição: Endereço do site da UF da Consulta via QR Code diverge do previsto",
        464: "Rejeição: Código de Hash no QR-Code difere do calculado",
        539: "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso",
        704: "Rejeição: NFC-e com Data-Hora de emissão atrasada",
        110: "Uso Denegado",
        301: "Uso Denegado: Irregularidade fiscal do emitente",
        302: "Uso Denegado: Irregularidade fiscal do destinatário",
        303: "Uso Denegado: Destinatário não habilitado a operar na UF",
        778: "Rejeição: Informado NCM inexistente",
        865: "Rejeição: Total dos pagamentos menor que o total da nota",
        866: "Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota",
        869: "Rejeição: Valor do troco incorreto",
        878: "Rejeição: Endereço do site da UF da Consulta por chave de acesso diverge do previsto",
    })
    standin.KINDS.extend(["denegadas", "numeros"])
    standin.RESPOSTAS["nfeautorizacao"] = autorizar
    standin.RESPOSTAS["nferetautorizacao"] = consultar_recibo

    # The client's configuration gets the CSC the QR codes are checked with.
    escrever_ini = standin.escrever_ini

    def escrever_ini_com_csc(pasta, porta):
        escrever_ini(pasta, porta)
        with open(os.path.join(pasta, "nfe.ini"), "a") as f:
            f.write("IdCSC=%s\nCSC=%s\n" % (IDCSC, CSC))

    standin.escrever_ini = escrever_ini_com_csc
