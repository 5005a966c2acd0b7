"""NFC-e CSC administration of the stand-in authority (service AdministrarCSCNFCe,
only in the NFC-e sections of AM and GO).

The codes of each CNPJ root live in DIR/estado/cscs/<raiz>.json; a root seen
for the first time holds two codes (ids 1 and 2). indOp 1 lists the active
codes (150), 2 issues a new one (151), 3 revokes the code given in dadosCsc
(152) or rejects with 462 when id and code do not match an active one. There
is no official schema for admCscNFCe: the message is checked against the
field table of the layout (tpAmb, indOp, raizCNPJ of 8 digits, dadosCsc with
idCsc of 6 digits and a codigoCsc of 16 characters only for indOp 3).
"""

import json
import os
import re
import secrets
import string

from lxml import etree

ALFABETO = string.ascii_uppercase + string.digits


def novo_codigo():
    return "".join(secrets.choice(ALFABETO) for _ in range(16))


def registrar(standin):
    NS = standin.NS_NFE
    esc = standin.escape

    standin.SERVICOS["administrarcscnfce"] = (("CscNFCe",), "admCscNFCe", "cscNFCeResult")
    standin.MOTIVOS.update({
        150: "Consulta de CSC realizada com sucesso",
        151: "Novo CSC gerado com sucesso",
        152: "CSC revogado com sucesso",
        462: "Rejeição: CSC a revogar não encontrado para a raiz do CNPJ",
    })

    def filhos(e):
        return [(etree.QName(c).namespace, etree.QName(c).localname, c) for c in e
                if isinstance(c.tag, str)]

    def checar(e, nomes, regras):
        f = filhos(e)
        if [n for _, n, _ in f] != nomes:
            return "elementos %s, esperados %s" % ([n for _, n, _ in f], nomes)
        for ns, n, c in f:
            if ns != NS:
                return "namespace de %s" % n
            if n in regras and not re.fullmatch(regras[n], c.text or ""):
                return "conteúdo de %s inválido" % n
        return None

    def validar_pedido(e):
        if etree.QName(e).namespace != NS or e.get("versao") != "1.00":
            return "admCscNFCe: namespace ou versao inválidos"
        ind = e.findtext("{%s}indOp" % NS) or ""
        nomes = ["tpAmb", "indOp", "raizCNPJ"] + (["dadosCsc"] if ind == "3" else [])
        erro = checar(e, nomes, {"tpAmb": "[12]", "indOp": "[123]", "raizCNPJ": "[0-9]{8}"})
        if erro is None and ind == "3":
            erro = checar(e.find("{%s}dadosCsc" % NS), ["idCsc", "codigoCsc"],
                          {"idCsc": "[0-9]{6}", "codigoCsc": "[0-9A-Za-z]{16}"})
        return erro

    def validar_resposta(e):
        nomes = [n for _, n, _ in filhos(e)]
        if nomes[:4] != ["tpAmb", "indOp", "cStat", "xMotivo"]:
            return "retAdmCscNFCe: elementos %s" % nomes
        return None

    standin.VALIDADORES["admCscNFCe"] = validar_pedido
    standin.VALIDADORES["retAdmCscNFCe"] = validar_resposta

    def ler(pasta, raiz):
        arq = os.path.join(pasta, "estado", "cscs", raiz + ".json")
        if os.path.exists(arq):
            with open(arq) as f:
                return json.load(f)
        return [{"idCsc": 1, "codigoCsc": novo_codigo()}, {"idCsc": 2, "codigoCsc": novo_codigo()}]

    def gravar(pasta, raiz, codigos):
        standin.guardar(pasta, "cscs", raiz + ".json", json.dumps(codigos))

    def responder(p):
        e = p.pedido
        txt = lambda tag, base=e: base.findtext("{%s}%s" % (NS, tag)) or ""
        ind, raiz = txt("indOp"), txt("raizCNPJ")
        cStat, xMotivo = p.cStat, p.xMotivo
        codigos = []
        if cStat == 107 or 150 <= cStat <= 153:
            forcado = cStat if cStat != 107 else None
            with standin.LOCK:
                atuais = ler(p.pasta, raiz)
                if ind == "1":
                    cStat, codigos = 150, atuais
                elif ind == "2":
                    novo = {"idCsc": max([c["idCsc"] for c in atuais] + [0]) + 1, "codigoCsc": novo_codigo()}
                    atuais.append(novo)
                    cStat, codigos = 151, [novo]
                else:
                    dados = e.find("{%s}dadosCsc" % NS)
                    alvo = (int(txt("idCsc", dados)), txt("codigoCsc", dados))
                    resto = [c for c in atuais if (c["idCsc"], c["codigoCsc"]) != alvo]
                    cStat = 152 if len(resto) < len(atuais) else 462
                    atuais = resto
                gravar(p.pasta, raiz, atuais)
            xMotivo = standin.MOTIVOS[cStat]
            if forcado is not None:
                cStat = forcado
        partes = ['<retAdmCscNFCe xmlns="%s" versao="1.00"><tpAmb>%s</tpAmb><indOp>%s</indOp>' % (NS, p.tpAmb,
                                                                                             esc(ind or "1")),
                  "<cStat>%d</cStat><xMotivo>%s</xMotivo>" % (cStat, esc(xMotivo))]
        for c in codigos:
            partes.append("<dadosCsc><idCsc>%06d</idCsc><codigoCsc>%s</codigoCsc></dadosCsc>"
                          % (c["idCsc"], c["codigoCsc"]))
        partes.append("</retAdmCscNFCe>")
        return "".join(partes)

    standin.RESPOSTAS["administrarcscnfce"] = responder
