"""Stand-in answers of the protocol query, the event reception (state, national and SP's NFC-e
EPEC services) and the number voiding, over the stand-in's state folder:

  estado/autorizadas/<key>-procNFe.xml             a key present there is authorised
  estado/eventos/<key><tpEvento><seq 2>-procEventoNFe.xml   registered events; a 110111
                                                   (cancellation) or 110112 (cancellation by
                                                   substitution) file marks the key cancelled
  estado/inutilizacoes/<Id>-procInutNFe.xml        voided ranges

Query: 217 for an unknown key, 100 with protNFe (and the events registered), 101 with protNFe
and procEventoNFe after a cancellation.
Events: 128 for the batch; per event 135 (registered, file written), 573 for a key, type and
sequence registered already, 215 when its detEvento fails its type's schema. A cancellation
(110111) or a cancellation by substitution (110112) of a key not authorised gets 217, of a denied
key 205, of a key cancelled already 218. A cancellation by substitution names in chNFeRef the
NFC-e issued off-line in contingency that took the sale over: refused with 812 when the stand-in
does not hold that key authorised, 813 when it was not issued in contingency (tpEmis 9), 814
when it is another issuer's or another model's document, or the cancelled key itself.
controle.json {"RecepcaoEvento": {"resultados": [135, 573, ...]}} forces the status of each
event by position (mixed results).
Voiding: 102 (file written), 563 for a range voided already, 256 for a range overlapping one
voided already without being it, 241 for a range
holding an authorised number.
"""

import json
import os
import re

from lxml import etree

S = None  # the stand-in module, given by registrar

MOTIVOS = {
    100: "Autorizado o uso da NF-e",
    101: "Cancelamento de NF-e homologado",
    102: "Inutilização de número homologado",
    128: "Lote de Evento Processado",
    135: "Evento registrado e vinculado a NF-e",
    205: "Rejeição: NF-e está denegada na base de dados da SEFAZ",
    217: "Rejeição: NF-e não consta na base de dados da SEFAZ",
    218: "Rejeição: NF-e já está cancelada na base de dados da SEFAZ",
    241: "Rejeição: Um número da faixa já foi utilizado",
    563: "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização",
    256: "Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ",
    573: "Rejeição: Duplicidade de Evento",
    812: "Rejeição: NFC-e substituta não consta na base de dados da SEFAZ",
    813: "Rejeição: NFC-e substituta não foi emitida em contingência off-line",
    814: "Rejeição: NFC-e substituta não é do mesmo emitente e modelo da NFC-e cancelada",
}

# The event types that cancel the key they name.
CANCELAMENTOS = ("110111", "110112")


def q(tag):
    return "{%s}%s" % (S.NS_NFE, tag)


def texto(elemento, tag):
    return (elemento.findtext(".//" + q(tag)) or "").strip()


def pasta_estado(p, tipo):
    d = os.path.join(p.pasta, "estado", tipo)
    os.makedirs(d, exist_ok=True)
    return d


def protocolo(p, cUF):
    """A new 15-digit protocol number: 1 + cUF + YY + 10 digits from the stand-in's counter file
    (estado/contadores.json, counter "eventos"); the caller holds S.LOCK."""
    arq = os.path.join(p.pasta, "estado", "contadores.json")
    try:
        with open(arq) as f:
            c = json.load(f)
    except (OSError, ValueError):
        c = {}
    c["eventos"] = c.get("eventos", 0) + 1
    with open(arq + ".novo", "w") as f:
        json.dump(c, f)
    os.replace(arq + ".novo", arq)
    return "1%02d%s%010d" % (int(cUF or 35) % 100, S.agora()[2:4], 5000000000 + c["eventos"])


def xml(elemento):
    return etree.tostring(elemento, encoding="unicode")


def ler(caminho):
    parser = etree.XMLParser(resolve_entities=False, no_network=True, load_dtd=False, remove_blank_text=False)
    with open(caminho, "rb") as f:
        return etree.fromstring(f.read(), parser)


# --- protocol query --------------------------------------------------------------------------

def eventos_da_chave(p, chave):
    d = pasta_estado(p, "eventos")
    return sorted(os.path.join(d, n) for n in os.listdir(d) if n.startswith(chave) and n.endswith(".xml"))


def resposta_consulta(p):
    chave = texto(p.pedido, "chNFe")
    cUF = chave[:2] if chave[:2].isdigit() else "35"
    corpo = ""
    cStat, xMotivo = p.cStat, p.xMotivo
    if cStat == 107:
        arq = os.path.join(pasta_estado(p, "autorizadas"), chave + "-procNFe.xml")
        denegada = os.path.join(pasta_estado(p, "denegadas"), chave + "-procNFe.xml")
        if not os.path.exists(arq) and os.path.exists(denegada):
            # A denied note: its number is held, and its denial is its state.
            prot = ler(denegada).find(q("protNFe"))
            cStat = int(prot.findtext(".//" + q("cStat")))
            xMotivo = prot.findtext(".//" + q("xMotivo"))
            corpo += xml(prot)
        elif not os.path.exists(arq):
            cStat, xMotivo = 217, MOTIVOS[217]
        else:
            proc = ler(arq)
            prot = proc.find(q("protNFe"))
            eventos = eventos_da_chave(p, chave)
            cancelada = any(os.path.basename(e)[44:50] in CANCELAMENTOS for e in eventos)
            cStat = 101 if cancelada else 100
            xMotivo = MOTIVOS[cStat]
            if prot is not None:
                corpo += xml(prot)
            for e in eventos:
                corpo += xml(ler(e))
    return ('<retConsSitNFe xmlns="%s" versao="4.00"><tpAmb>%s</tpAmb><verAplic>STANDIN-1.0</verAplic>'
            '<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF><dhRecbto>%s</dhRecbto><chNFe>%s</chNFe>%s'
            '</retConsSitNFe>') % (S.NS_NFE, p.tpAmb, cStat, S.escape(xMotivo), cUF, S.agora(),
                                  chave if re.fullmatch(r"[0-9]{44}", chave) else "0" * 44, corpo)


# --- events ----------------------------------------------------------------------------------

def validar_detalhe(evento):
    """None when the event's detEvento passes the schema of its type, else the error."""
    inf = evento.find(q("infEvento"))
    tipo = texto(inf, "tpEvento")
    det = inf.find(q("detEvento"))
    if det is None:
        return "sem detEvento"
    nome = "e" + tipo
    if tipo == "110140":
        nome += "NFe" if texto(inf, "chNFe")[20:22] == "55" else "NFCe"
    versao = det.get("versao", "")
    xsd = S.schema("%s_v%s.xsd" % (nome, versao))
    if xsd is None:
        return "schema de %s versao %s desconhecido" % (nome, versao)
    doc = etree.fromstring(etree.tostring(det))
    if xsd.validate(doc):
        return None
    return str(xsd.error_log.last_error)


def x_evento(desc):
    """The event's name in the answer (5 to 60 characters)."""
    return (desc if len(desc) >= 5 else desc + " NF-e")[:60]


def julgar_cancelamento(p, chave, tipo, inf):
    """The status of a cancellation (110111) or a cancellation by substitution (110112) of `chave`;
    the caller holds S.LOCK."""
    if not os.path.exists(os.path.join(pasta_estado(p, "autorizadas"), chave + "-procNFe.xml")):
        if os.path.exists(os.path.join(pasta_estado(p, "denegadas"), chave + "-procNFe.xml")):
            return 205
        return 217
    if any(os.path.basename(e)[44:50] in CANCELAMENTOS for e in eventos_da_chave(p, chave)):
        return 218
    if tipo != "110112":
        return 135
    ref = texto(inf.find(q("detEvento")), "chNFeRef")
    if ref == chave or ref[0:2] != chave[0:2] or ref[6:20] != chave[6:20] or ref[20:22] != chave[20:22]:
        return 814
    if not os.path.exists(os.path.join(pasta_estado(p, "autorizadas"), ref + "-procNFe.xml")):
        return 812
    if ref[34:35] != "9":
        return 813
    return 135


def resposta_eventos(p):
    idLote = texto(p.pedido, "idLote") or "0"
    cStat, xMotivo = p.cStat, p.xMotivo
    eventos = p.pedido.findall(q("evento"))
    cOrgaoLote = (eventos[0].findtext(".//" + q("cOrgao")) if eventos else None) or "91"
    retornos = ""
    if cStat == 107:
        cStat, xMotivo = 128, MOTIVOS[128]
        forcados = p.ctl.get("resultados") or []
        for i, evento in enumerate(eventos):
            inf = evento.find(q("infEvento"))
            chave, tipo = texto(inf, "chNFe"), texto(inf, "tpEvento")
            seq, cOrgao = texto(inf, "nSeqEvento") or "1", texto(inf, "cOrgao")
            nome = "%s%s%02d-procEventoNFe.xml" % (chave, tipo, int(seq))
            destino = os.path.join(pasta_estado(p, "eventos"), nome)
            erro = validar_detalhe(evento)
            with S.LOCK:
                if i < len(forcados):
                    est = int(forcados[i])
                elif erro is not None:
                    est = 215
                elif os.path.exists(destino):
                    est = 573
                elif tipo in CANCELAMENTOS:
                    est = julgar_cancelamento(p, chave, tipo, inf)
                else:
                    est = 135
                registrado = est in (135, 136, 155)
                nProt = protocolo(p, cOrgao) if registrado else ""
                motivo = MOTIVOS.get(est, S.MOTIVOS.get(est, "Rejeição"))
                ret = ('<retEvento versao="1.00"><infEvento%s><tpAmb>%s</tpAmb><verAplic>STANDIN-1.0</verAplic>'
                       '<cOrgao>%s</cOrgao><cStat>%d</cStat><xMotivo>%s</xMotivo><chNFe>%s</chNFe>'
                       '<tpEvento>%s</tpEvento><xEvento>%s</xEvento><nSeqEvento>%s</nSeqEvento>'
                       '<dhRegEvento>%s</dhRegEvento>%s</infEvento></retEvento>') % (
                    (' Id="ID%s"' % nProt) if nProt else "", p.tpAmb, cOrgao, est, S.escape(motivo), chave, tipo,
                    S.escape(x_evento(texto(inf, "descEvento"))), seq, S.agora(),
                    ("<nProt>%s</nProt>" % nProt) if nProt else "")
                if registrado:
                    proc = ('<procEventoNFe xmlns="%s" versao="1.00">%s%s</procEventoNFe>'
                            % (S.NS_NFE, xml(evento), ret))
                    S.guardar(p.pasta, "eventos", nome, proc)
            retornos += ret
    return ('<retEnvEvento xmlns="%s" versao="1.00"><idLote>%s</idLote><tpAmb>%s</tpAmb>'
            '<verAplic>STANDIN-1.0</verAplic><cOrgao>%s</cOrgao><cStat>%d</cStat><xMotivo>%s</xMotivo>%s'
            '</retEnvEvento>') % (S.NS_NFE, idLote, p.tpAmb, cOrgaoLote, cStat, S.escape(xMotivo), retornos)


# --- voiding ---------------------------------------------------------------------------------

def faixa(inf):
    return (texto(inf, "cUF"), texto(inf, "ano"), texto(inf, "CNPJ") or texto(inf, "CPF"), texto(inf, "mod"),
            int(texto(inf, "serie") or 0), int(texto(inf, "nNFIni") or 0), int(texto(inf, "nNFFin") or 0))


def resposta_inutilizacao(p):
    inf = p.pedido.find(q("infInut"))
    cUF, ano, doc, mod, serie, ini, fim = faixa(inf) if inf is not None else ("35", "", "", "", 0, 0, 0)
    if p.cStat != 107:
        return montar_inutilizacao(p, p.cStat, p.xMotivo, cUF, "", "")
    # Judged and recorded under one hold of the lock: an authorisation of a number in the range
    # either came first (241) or sees it voided (206).
    with S.LOCK:
        cStat = 102
        pasta_inu = pasta_estado(p, "inutilizacoes")
        for n in os.listdir(pasta_inu):
            outro = ler(os.path.join(pasta_inu, n)).find(".//" + q("infInut"))
            o = faixa(outro)
            # The same range again is 563; a range that only overlaps one voided already is
            # refused as a whole (256), so that nobody takes its other numbers for voided.
            if o[:5] == (cUF, ano, doc, mod, serie) and o[5] <= fim and ini <= o[6]:
                cStat = 563 if (o[5], o[6]) == (ini, fim) else 256
                break
        if cStat == 102:
            for n in os.listdir(pasta_estado(p, "autorizadas")):
                ch = n[:44]
                if (ch[6:20].endswith(doc[-14:]) and ch[20:22] == mod and int(ch[22:25]) == serie
                        and ini <= int(ch[25:34]) <= fim):
                    cStat = 241
                    break
        nProt = protocolo(p, cUF) if cStat == 102 else ""
        doc_tag = "CPF" if len(doc) == 11 else "CNPJ"
        campos = ("<ano>%s</ano><%s>%s</%s><mod>%s</mod><serie>%d</serie><nNFIni>%d</nNFIni>"
                  "<nNFFin>%d</nNFFin>") % (ano, doc_tag, doc, doc_tag, mod, serie, ini, fim)
        if doc_tag == "CPF":
            campos = campos.replace("<CPF>%s</CPF>" % doc, "<CNPJ>000%s</CNPJ>" % doc)
        resposta = montar_inutilizacao(p, cStat, MOTIVOS[cStat], cUF, campos, nProt)
        if cStat == 102:
            ident = (inf.get("Id") or "")[2:]
            proc = '<ProcInutNFe xmlns="%s" versao="4.00">%s%s</ProcInutNFe>' % (S.NS_NFE, xml(p.pedido), resposta)
            S.guardar(p.pasta, "inutilizacoes", ident + "-procInutNFe.xml", proc)
    return resposta


def montar_inutilizacao(p, cStat, xMotivo, cUF, campos, nProt):
    return ('<retInutNFe xmlns="%s" versao="4.00"><infInut%s><tpAmb>%s</tpAmb><verAplic>STANDIN-1.0</verAplic>'
            '<cStat>%d</cStat><xMotivo>%s</xMotivo><cUF>%s</cUF>%s<dhRecbto>%s</dhRecbto>%s</infInut>'
            '</retInutNFe>') % (S.NS_NFE, (' Id="ID%s"' % nProt) if nProt else "", p.tpAmb, cStat,
                                S.escape(xMotivo), cUF, campos, S.agora(),
                                ("<nProt>%s</nProt>" % nProt) if nProt else "")


def registrar(standin):
    global S
    S = standin
    for codigo, motivo in MOTIVOS.items():
        standin.MOTIVOS.setdefault(codigo, motivo)
    standin.SERVICOS.setdefault("eventoepec", (("NFeRecepcaoEvento4",), None, "nfeResultMsg"))
    standin.RESPOSTAS["nfeconsultaprotocolo"] = resposta_consulta
    standin.RESPOSTAS["recepcaoevento"] = resposta_eventos
    standin.RESPOSTAS["eventoepec"] = resposta_eventos
    standin.RESPOSTAS["nfeinutilizacao"] = resposta_inutilizacao
