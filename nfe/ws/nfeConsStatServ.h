#pragma once
// The status request consStatServ (writer) and its answer retConsStatServ
// (reader).

#include <string>

#include "ZURoDates.h"
#include "fisConversaoDocumento.h"
#include "fisGerador.h"
#include "fisLeitor.h"

namespace nfe
{

class TConsStatServ
{
  public:
    // AtributoNs: the namespace attribute text ('xmlns="..."'); GerarcUF: cUF
    // is written.
    TConsStatServ(std::string Versao, std::string AtributoNs, std::string TagGrupoMsg, bool GerarcUF);

    TGerador Gerador;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    int cUF = 0;

    // True when the writer raised no alert; the message is Gerador.ArquivoFormatoXML.
    bool GerarXML();
    // The current time as yyyymmddhhnnss + "-ped-sta.xml".
    std::string ObterNomeArquivo() const;

  private:
    std::string FVersao, FAtributoNs, FTagGrupoMsg;
    bool FGerarcUF;
};

class TRetConsStatServ
{
  public:
    explicit TRetConsStatServ(std::string TagGrupoMsg = {});

    TLeitor Leitor;
    std::string versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto = 0;
    int tMed = 0;
    TDateTime dhRetorno = 0;
    std::string xObs;

    // Reads the text in Leitor; false when the answer element is absent or
    // reading fails.
    bool LerXml();

  private:
    std::string FTagGrupoMsg;
};

} // namespace nfe
