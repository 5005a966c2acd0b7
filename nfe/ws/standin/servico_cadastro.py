"""Taxpayer registry of the stand-in authority (service NfeConsultaCadastro).

Registrations per UF come from REGISTROS below, or from DIR/cadastros.json
when that file exists (the same shape: {"SP": [{...}, ...], ...}). A query by
IE, CNPJ or CPF answers 111 with the one registration found, 112 with all of
them in the table's order when there are more, else 259 (CNPJ), 258 (IE) or
264 (CPF). CNPJ and CPF travel as numbers (leading zeros dropped), as some
states answer them. The MT form (body element consultaCadastro around a bare
nfeDadosMsg) is accepted. ConsCad has no tpAmb, so the environment is not
checked.
"""

import json
import os

from lxml import etree

REGISTROS = {
    "SP": [
        {"IE": "111111111119", "CNPJ": "11222333000181", "xNome": "EMPRESA TESTE LTDA", "xFant": "LOJA TESTE",
         "cSit": "1", "indCredNFe": "1", "indCredCTe": "4", "xRegApur": "NORMAL - REGIME PERIÓDICO DE APURAÇÃO",
         "CNAE": "4711302", "dIniAtiv": "2010-03-01", "dUltSit": "2010-03-01",
         "ender": {"xLgr": "RUA DAS FLORES", "nro": "100", "xBairro": "CENTRO", "cMun": "3550308",
                   "xMun": "SAO PAULO", "CEP": "01001000"}},
        {"IE": "222222222226", "CNPJ": "05570714000159", "xNome": "ATACADO TRES FILIAIS SA",
         "cSit": "1", "indCredNFe": "1", "indCredCTe": "4",
         "ender": {"xLgr": "AVENIDA UM", "nro": "1", "cMun": "3550308", "xMun": "SAO PAULO", "CEP": "01002000"}},
        {"IE": "333333333337", "CNPJ": "05570714000159", "xNome": "ATACADO TRES FILIAIS SA", "xFant": "FILIAL 2",
         "cSit": "1", "indCredNFe": "1", "indCredCTe": "4"},
        {"IE": "444444444442", "CNPJ": "05570714000159", "xNome": "ATACADO TRES FILIAIS SA", "xFant": "FILIAL 3",
         "cSit": "0", "indCredNFe": "0", "indCredCTe": "0", "dBaixa": "2022-12-31"},
        {"IE": "555555555558", "CPF": "12345678909", "xNome": "PRODUTOR RURAL TESTE",
         "cSit": "1", "indCredNFe": "1", "indCredCTe": "4"},
    ],
    "MT": [
        {"IE": "131234567", "CNPJ": "11222333000181", "xNome": "EMPRESA TESTE LTDA", "cSit": "1",
         "indCredNFe": "1", "indCredCTe": "4",
         "ender": {"xLgr": "AVENIDA DO CPA", "nro": "5", "cMun": "5103403", "xMun": "CUIABA", "CEP": "78050000"}},
    ],
}

CUF = {"AC": 12, "AL": 27, "AM": 13, "AP": 16, "BA": 29, "CE": 23, "DF": 53, "ES": 32, "GO": 52, "MA": 21,
       "MG": 31, "MS": 50, "MT": 51, "PA": 15, "PB": 25, "PE": 26, "PI": 22, "PR": 41, "RJ": 33, "RN": 24,
       "RO": 11, "RR": 14, "RS": 43, "SC": 42, "SE": 28, "SP": 35, "TO": 17}

CAMPOS = ["cSit", "indCredNFe", "indCredCTe", "xNome", "xFant", "xRegApur", "CNAE", "dIniAtiv", "dUltSit",
          "dBaixa", "IEUnica", "IEAtual"]
ENDER = ["xLgr", "nro", "xCpl", "xBairro", "cMun", "xMun", "CEP"]


def registrar(standin):
    NS = standin.NS_NFE
    esc = standin.escape

    standin.MOTIVOS.update({
        111: "Consulta cadastro com uma ocorrência",
        112: "Consulta cadastro com mais de uma ocorrência",
        258: "Rejeição: IE da consulta não cadastrada como contribuinte na UF",
        259: "Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF",
        264: "Rejeição: CPF da consulta não cadastrado como contribuinte na UF",
    })

    def validar_cons_cad(elemento):
        # The official file name starts in lower case.
        xsd = standin.schema("consCad_v%s.xsd" % elemento.get("versao", ""))
        if xsd is None:
            return "schema de ConsCad versao %s desconhecido" % elemento.get("versao", "")
        doc = etree.fromstring(etree.tostring(elemento))
        return None if xsd.validate(doc) else str(xsd.error_log.last_error)

    standin.VALIDADORES["ConsCad"] = validar_cons_cad

    def tabela(pasta):
        arq = os.path.join(pasta, "cadastros.json")
        if os.path.exists(arq):
            with open(arq, encoding="utf-8") as f:
                return json.load(f)
        return REGISTROS

    def numero(doc):
        return str(int(doc)) if doc and doc.isdigit() else doc

    def responder(p):
        inf = p.pedido.find("{%s}infCons" % NS)
        achar = lambda tag: (inf.findtext("{%s}%s" % (NS, tag)) if inf is not None else None) or ""
        uf, ie, cnpj, cpf = achar("UF"), achar("IE"), achar("CNPJ"), achar("CPF")
        cStat, xMotivo = p.cStat, p.xMotivo
        if cStat == 252:  # no tpAmb in this message: nothing to compare
            cStat, xMotivo = 107, standin.MOTIVOS[107]
            if "cStat" in p.ctl:
                cStat = int(p.ctl["cStat"])
                xMotivo = p.ctl.get("xMotivo", standin.MOTIVOS.get(cStat, "Rejeição"))
        achados = []
        if cStat == 107:
            for r in tabela(p.pasta).get(uf, []):
                if (ie and r.get("IE") == ie) or (cnpj and r.get("CNPJ") == cnpj) or (cpf and r.get("CPF") == cpf):
                    achados.append(r)
            if len(achados) == 1:
                cStat = 111
            elif achados:
                cStat = 112
            else:
                cStat = 258 if ie else 264 if cpf else 259
            xMotivo = standin.MOTIVOS[cStat]
        partes = ['<retConsCad xmlns="%s" versao="2.00"><infCons><verAplic>STANDIN-1.0</verAplic>' % NS,
                  '<cStat>%d</cStat><xMotivo>%s</xMotivo><UF>%s</UF>' % (cStat, esc(xMotivo), esc(uf or "SP"))]
        if ie:
            partes.append("<IE>%s</IE>" % esc(ie))
        elif cpf:
            partes.append("<CPF>%s</CPF>" % esc(numero(cpf)))
        else:
            partes.append("<CNPJ>%s</CNPJ>" % esc(numero(cnpj) or "0"))
        partes.append("<dhCons>%s</dhCons><cUF>%d</cUF>" % (standin.agora(), CUF.get(uf, 35)))
        for r in achados:
            partes.append("<infCad><IE>%s</IE>" % esc(r.get("IE", "ISENTO")))
            partes.append("<CPF>%s</CPF>" % numero(r["CPF"]) if r.get("CPF") else
                          "<CNPJ>%s</CNPJ>" % numero(r.get("CNPJ", "")))
            partes.append("<UF>%s</UF>" % uf)
            for campo in CAMPOS:
                if campo in r:
                    partes.append("<%s>%s</%s>" % (campo, esc(r[campo]), campo))
            if "ender" in r:
                partes.append("<ender>")
                for campo in ENDER:
                    if campo in r["ender"]:
                        partes.append("<%s>%s</%s>" % (campo, esc(r["ender"][campo]), campo))
                partes.append("</ender>")
            partes.append("</infCad>")
        partes.append("</infCons></retConsCad>")
        return "".join(partes)

    standin.RESPOSTAS["nfeconsultacadastro"] = responder
