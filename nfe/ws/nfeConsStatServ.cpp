/*
 * Writes the service status request and reads its answer into plain fields. Both classes append
 * the TagGrupoMsg given at construction to the element name, so one code serves several document
 * kinds. The writer's version and namespace are fixed at construction, while tpAmb and cUF must be
 * set before GerarXML.
 */
#include "nfeConsStatServ.h"

#include "nfeLeituraCampos.h"

namespace nfe
{

TConsStatServ::TConsStatServ(std::string Versao, std::string AtributoNs, std::string TagGrupoMsg, bool GerarcUF)
    : FVersao(std::move(Versao)), FAtributoNs(std::move(AtributoNs)), FTagGrupoMsg(std::move(TagGrupoMsg)),
      FGerarcUF(GerarcUF)
{
}

bool TConsStatServ::GerarXML()
{
    // Emptied so that a repeated call starts a new message and counts only its own alerts.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.Clear();
    Gerador.wGrupo("consStatServ" + FTagGrupoMsg + " " + FAtributoNs + " versao=\"" + FVersao + "\"");
    Gerador.wCampo(TfisTipoCampo::tcStr, "FP03", "tpAmb", 1, 1, 1, TfisTipoAmbienteToCode(tpAmb));
    if (FGerarcUF)
        Gerador.wCampo(TfisTipoCampo::tcInt, "FP04", "cUF", 2, 2, 1, cUF);
    Gerador.wCampo(TfisTipoCampo::tcStr, "FP05", "xServ", 6, 6, 1, "STATUS");
    Gerador.wGrupo("/consStatServ" + FTagGrupoMsg);
    return Gerador.ListaDeAlertas.Count() == 0;
}

std::string TConsStatServ::ObterNomeArquivo() const
{
    return FormatDateTimeDMY(Now(), "YYYYMMDDhhnnss") + "-ped-sta.xml";
}

TRetConsStatServ::TRetConsStatServ(std::string TagGrupoMsg) : FTagGrupoMsg(std::move(TagGrupoMsg)) {}

bool TRetConsStatServ::LerXml()
{
    try {
        Leitor.SetGrupo(Leitor.Arquivo());
        // An empty suffix gives plain "retConsStatServ". When this root is absent the reading
        // stops before any field changes.
        const std::string raiz = "retConsStatServ" + FTagGrupoMsg;
        if (Leitor.rExtrai(1, raiz).empty())
            return false;
        versao = Leitor.rAtributo("versao", raiz);
        tpAmb = LerAmbiente(Leitor);
        verAplic = LerTexto(Leitor, "verAplic");
        cStat = LerInteiro(Leitor, "cStat");
        xMotivo = LerTexto(Leitor, "xMotivo");
        cUF = LerInteiro(Leitor, "cUF");
        dhRecbto = LerDataHora(Leitor, "dhRecbto");
        tMed = LerInteiro(Leitor, "tMed");
        dhRetorno = LerDataHora(Leitor, "dhRetorno");
        xObs = LerTexto(Leitor, "xObs");
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace nfe
