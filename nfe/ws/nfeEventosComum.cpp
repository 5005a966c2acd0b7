/*
 * Turns codes and fields into typed values with a fallback for those that cannot be read, picks
 * the service section for the emission type, copies a read event answer and cuts elements out of
 * XML text. The functions share no state and do not call one another, so no order of calls is
 * needed. ElementoN searches plain text and does not parse the XML.
 */
#include "nfeEventosComum.h"

#include "ZURoText.h"
#include "nfeConfiguracoes.h"

namespace nfe
{

TfisTipoAmbiente CodigoAmbiente(const std::string& codigo)
{
    bool ok = false;
    const TfisTipoAmbiente a = CodeToTfisTipoAmbiente(ok, codigo);
    return ok ? a : TfisTipoAmbiente::taProducao;
}

int Inteiro(const TfisValor& valor)
{
    std::int64_t n = 0;
    return valor.TryAsInteger(n) ? static_cast<int>(n) : 0;
}

std::string UFDoServico(const TConfiguracoesNFe& conf, const std::string& uf)
{
    switch (conf.Geral().FormaEmissao()) {
    case TfisTipoEmissao::teSVCAN:
        return "SVC-AN";
    case TfisTipoEmissao::teSVCRS:
        return "SVC-RS";
    default:
        return uf;
    }
}

// Changes just the bytes a to z, so accented letters in UTF-8 text stay as they are: "ção" becomes
// "çãO".
std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The single fields are overwritten, but the events are added to those para already holds, so a
// second copy into the same target doubles them. de and para must be different objects: the loop
// reads Count afresh each round while New adds to it.
void CopiarRetEvento(const evento::TRetEventoNFe& de, evento::TRetEventoNFe& para)
{
    para.idLote = de.idLote;
    para.tpAmb = de.tpAmb;
    para.verAplic = de.verAplic;
    para.cOrgao = de.cOrgao;
    para.cStat = de.cStat;
    para.xMotivo = de.xMotivo;
    para.XML = de.XML;
    const evento::TInfEvento& a = de.InfEvento;
    evento::TInfEvento& b = para.InfEvento;
    b.id = a.id;
    b.tpAmb = a.tpAmb;
    b.CNPJ = a.CNPJ;
    b.chNFe = a.chNFe;
    b.dhEvento = a.dhEvento;
    b.dhEventoFuso = a.dhEventoFuso;
    b.tpEvento = a.tpEvento;
    b.nSeqEvento = a.nSeqEvento;
    b.versaoEvento = a.versaoEvento;
    b.detEvento.xCorrecao = a.detEvento.xCorrecao;
    b.detEvento.SetxCondUso(a.detEvento.xCondUso());
    b.detEvento.nProt = a.detEvento.nProt;
    b.detEvento.xJust = a.detEvento.xJust;
    for (int j = 0; j < de.retEvento.Count(); ++j) {
        const evento::TRetInfEvento& r = de.retEvento.GetItem(j)->RetInfEvento;
        evento::TRetInfEvento& s = para.retEvento.New()->RetInfEvento;
        s.Id = r.Id;
        s.tpAmb = r.tpAmb;
        s.verAplic = r.verAplic;
        s.cOrgao = r.cOrgao;
        s.cStat = r.cStat;
        s.xMotivo = r.xMotivo;
        s.chNFe = r.chNFe;
        s.tpEvento = r.tpEvento;
        s.xEvento = r.xEvento;
        s.nSeqEvento = r.nSeqEvento;
        s.CNPJDest = r.CNPJDest;
        s.emailDest = r.emailDest;
        s.dhRegEvento = r.dhRegEvento;
        s.nProt = r.nProt;
        s.XML = r.XML;
    }
}

// Each round finds one opening tag and the first closing tag after it, then goes on behind that.
// With two adjacent elements of 8 characters each and i = 2, the first round moves pos to 8 and
// the second returns characters 8 to 15.
std::string ElementoN(std::string_view texto, std::string_view nome, int i)
{
    const std::string abre = "<" + std::string(nome);
    const std::string fecha = "</" + std::string(nome) + ">";
    size_t pos = 0;
    for (int n = 1;; ++n) {
        size_t ini = texto.find(abre, pos);
        // The name must end there: "<infEvento" is no "<infEventoX".
        while (ini != std::string_view::npos) {
            const char c = ini + abre.size() < texto.size() ? texto[ini + abre.size()] : '\0';
            if (c == ' ' || c == '>' || c == '/')
                break;
            ini = texto.find(abre, ini + 1);
        }
        if (ini == std::string_view::npos)
            return {};
        const size_t fim = texto.find(fecha, ini);
        if (fim == std::string_view::npos)
            return {};
        if (n == i)
            return std::string(texto.substr(ini, fim + fecha.size() - ini));
        pos = fim + fecha.size();
    }
}

} // namespace nfe
