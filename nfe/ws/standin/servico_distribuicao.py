"""DF-e distribution of the stand-in authority (service NFeDistribuicaoDFe of
the national environment).

The feed of a CNPJ (or CPF) is, in the order the stand-in first sees them:
  - the fixtures in DIR/estado/distribuicao/<CNPJ>/*.xml (by file name),
  - the authorised notes of estado/autorizadas whose issuer or recipient it is,
  - the registered events of estado/eventos of its notes or made by it.
Each gets the next NSU when first seen; the numbering is kept in
DIR/estado/distribuicao/<CNPJ>.nsu.json. Documents travel as docZip of
Base64(gzip(file bytes)). controle.json under "NFeDistribuicaoDFe" may ask for
  {"compressao": "zlib" | "zip"}   the other compressions the client reads
  {"pagina": N}                    at most N documents per answer (default 50)
  {"bomba_mib": N}                 the first document replaced by N MiB of blanks
Answers: 138 with documents, 137 without; ultNSU is the last NSU delivered
(maxNSU when nothing is left), maxNSU the highest NSU of the feed.
"""

import base64
import glob
import gzip
import io
import json
import os
import zipfile
import zlib

from lxml import etree

ESQUEMAS = {"resNFe": "resNFe_v1.01.xsd", "resEvento": "resEvento_v1.01.xsd", "nfeProc": "procNFe_v4.00.xsd",
            "procEventoNFe": "procEventoNFe_v1.00.xsd"}


def registrar(standin):
    NS = standin.NS_NFE
    esc = standin.escape

    standin.SERVICOS["nfedistribuicaodfe"] = (("NFeDistribuicaoDFe",), "nfeDistDFeInteresse",
                                              "nfeDistDFeInteresseResult")
    standin.MOTIVOS.update({
        137: "Nenhum documento localizado",
        138: "Documento localizado",
    })

    def analisar(dados):
        """(root local name, access key) of a document; (None, "") when it does not parse."""
        try:
            raiz = etree.fromstring(dados, etree.XMLParser(resolve_entities=False, no_network=True,
                                                           recover=True))
        except etree.XMLSyntaxError:
            return None, ""
        if raiz is None:
            return None, ""
        chave = ""
        for e in raiz.iter():
            if not isinstance(e.tag, str):
                continue
            nome = etree.QName(e).localname
            if nome == "chNFe" and e.text:
                chave = e.text.strip()
                break
            if nome == "infNFe" and e.get("Id", "").startswith("NFe"):
                chave = e.get("Id")[3:]
                break
        return etree.QName(raiz).localname, chave

    def envolve(dados, doc):
        """True when the authorised note or event concerns the party."""
        try:
            raiz = etree.fromstring(dados)
        except etree.XMLSyntaxError:
            return False
        for caminho in ("emit", "dest"):
            for e in raiz.iter("{%s}%s" % (NS, caminho)):
                if (e.findtext("{%s}CNPJ" % NS) or e.findtext("{%s}CPF" % NS)) == doc:
                    return True
        for e in raiz.iter("{%s}infEvento" % NS):
            if e.findtext("{%s}CNPJ" % NS) == doc or (e.findtext("{%s}chNFe" % NS) or "")[6:20] == doc.zfill(14):
                return True
        return False

    def fontes(pasta, doc):
        lista = []
        for arq in sorted(glob.glob(os.path.join(pasta, "estado", "distribuicao", doc, "*.xml"))):
            lista.append(("fixture:" + os.path.basename(arq), arq))
        for tipo, padrao in (("autorizadas", "*-procNFe.xml"), ("eventos", "*-procEventoNFe.xml")):
            arqs = glob.glob(os.path.join(pasta, "estado", tipo, padrao))
            for arq in sorted(arqs, key=lambda a: (os.path.getmtime(a), a)):
                with open(arq, "rb") as f:
                    if envolve(f.read(), doc):
                        lista.append((tipo + ":" + os.path.basename(arq), arq))
        return lista

    def feed(pasta, doc):
        """[(nsu, file)] in NSU order, numbering new sources."""
        indice = os.path.join(pasta, "estado", "distribuicao", doc + ".nsu.json")
        with standin.LOCK:
            numeros = {}
            if os.path.exists(indice):
                with open(indice) as f:
                    numeros = json.load(f)
            lista = fontes(pasta, doc)
            for ident, _ in lista:
                if ident not in numeros:
                    numeros[ident] = max(list(numeros.values()) + [0]) + 1
            standin.guardar(pasta, "distribuicao", doc + ".nsu.json", json.dumps(numeros))
        return sorted((numeros[ident], arq) for ident, arq in lista)

    def comprimir(dados, modo):
        if modo == "zlib":
            return zlib.compress(dados)
        if modo == "zip":
            saida = io.BytesIO()
            with zipfile.ZipFile(saida, "w", zipfile.ZIP_DEFLATED) as z:
                z.writestr("documento.xml", dados)
            return saida.getvalue()
        return gzip.compress(dados)

    def responder(p):
        e = p.pedido
        txt = lambda caminho: e.findtext(caminho, namespaces={"n": NS}) or ""
        doc = txt("n:CNPJ") or txt("n:CPF")
        cStat, xMotivo = p.cStat, p.xMotivo
        ult = maxnsu = 0
        entregues = []
        if cStat == 107:
            itens = feed(p.pasta, doc)
            maxnsu = max([n for n, _ in itens] + [0])
            pagina = int(p.ctl.get("pagina", 50))
            if e.find("n:consNSU", namespaces={"n": NS}) is not None:
                pedido = int(txt("n:consNSU/n:NSU") or "0")
                entregues = [(n, a) for n, a in itens if n == pedido]
                ult = pedido
            elif e.find("n:consChNFe", namespaces={"n": NS}) is not None:
                chave = txt("n:consChNFe/n:chNFe")
                for n, a in itens:
                    with open(a, "rb") as f:
                        if analisar(f.read())[1] == chave:
                            entregues.append((n, a))
                ult = maxnsu
            else:
                desde = int(txt("n:distNSU/n:ultNSU") or "0")
                entregues = [(n, a) for n, a in itens if n > desde][:pagina]
                ult = entregues[-1][0] if entregues else max(desde, maxnsu)
            cStat = 138 if entregues else 137
            xMotivo = standin.MOTIVOS[cStat]

        partes = ['<retDistDFeInt xmlns="%s" versao="1.01"><tpAmb>%s</tpAmb><verAplic>STANDIN-1.0</verAplic>'
                  % (NS, p.tpAmb),
                  "<cStat>%d</cStat><xMotivo>%s</xMotivo><dhResp>%s</dhResp><ultNSU>%015d</ultNSU>"
                  "<maxNSU>%015d</maxNSU>" % (cStat, esc(xMotivo), standin.agora(), ult, maxnsu)]
        if entregues:
            partes.append("<loteDistDFeInt>")
            bomba = int(p.ctl.get("bomba_mib", 0))
            for i, (n, arq) in enumerate(entregues):
                with open(arq, "rb") as f:
                    dados = f.read()
                raiz, _ = analisar(dados)
                esquema = ESQUEMAS.get(raiz, "%s_v1.00.xsd" % raiz)
                if bomba and i == 0:
                    dados = b"<resNFe>" + b" " * (bomba << 20) + b"</resNFe>"
                    esquema = ESQUEMAS["resNFe"]
                conteudo = base64.b64encode(comprimir(dados, p.ctl.get("compressao", "gzip"))).decode()
                partes.append('<docZip NSU="%015d" schema="%s">%s</docZip>' % (n, esquema, conteudo))
            partes.append("</loteDistDFeInt>")
        partes.append("</retDistDFeInt>")
        return "".join(partes)

    standin.RESPOSTAS["nfedistribuicaodfe"] = responder
