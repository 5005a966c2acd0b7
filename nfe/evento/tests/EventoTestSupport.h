#pragma once
// Test support: access keys with their check digit and events of every type filled with values the
// event schemas accept.

#include <string>

#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisEventoNFe.h"

namespace eventoteste
{

using namespace nfe::evento;
using nfe::TAutorizacao;

inline constexpr const char* kNS = "http://www.portalfiscal.inf.br/nfe";

// A key of state cUF, January 2024, issuer document doc (14 digits), the model, series and emission
// type given ('1' normal, '9' off-line contingency of an NFC-e).
inline std::string Chave(const std::string& cUF = "35", const std::string& doc = "11222333000181",
                         const std::string& modelo = "65", int serie = 1, int numero = 12345,
                         char tpEmis = '1')
{
    const std::string base = cUF + "2401" + doc + modelo + ZeroPadNumber(serie, 3) +
                             ZeroPadNumber(numero, 9) + tpEmis + "48213579";
    int dv = 0;
    CalcAccessKeyCheckDigit(dv, base);
    return base + std::to_string(dv);
}

inline TDateTime Quando()
{
    return EncodeDateTime(2024, 1, 15, 10, 30, 0);
}

// Fills an event of the type with values that satisfy its schema.
inline void Preencher(TInfEvento& ev, TfisTpEvento tipo, const std::string& chave)
{
    using T = TfisTpEvento;
    ev.tpEvento = tipo;
    ev.chNFe = chave;
    ev.tpAmb = TfisTipoAmbiente::taHomologacao;
    ev.CNPJ = "11222333000181";
    ev.dhEvento = Quando();
    ev.nSeqEvento = 1;
    TDetEvento& d = ev.detEvento;
    // Only the fields the type writes are filled, so a reloaded event can be compared whole.
    if (tipo == T::teCancelamento || tipo == T::teCancSubst || tipo == T::tePedProrrog1 ||
        tipo == T::tePedProrrog2 || tipo == T::teCanPedProrrog1 || tipo == T::teCanPedProrrog2)
        d.nProt = "135240000012345";
    if (tipo == T::teCancelamento || tipo == T::teCancSubst || tipo == T::teManifDestOperNaoRealizada)
        d.xJust = "Erro de digitacao no valor do item";
    if (tipo == T::teEPECNFe || tipo == T::teCancSubst || tipo == T::teComprEntregaNFe ||
        tipo == T::teCancComprEntregaNFe || tipo == T::teAtorInteressadoNFe) {
        d.cOrgaoAutor = 35;
        d.tpAutor = TfisTipoAutor::taEmpresaEmitente;
        d.verAplic = "PDV-1.0";
    }
    switch (tipo) {
    case T::teCCe:
        d.xCorrecao = "Correcao do endereco do destinatario";
        d.SetxCondUso("");
        break;
    case T::teEPECNFe:
        d.dhEmi = EncodeDateTime(2024, 1, 15, 10, 0, 0);
        d.tpNF = TfisTipoNFe::tnSaida;
        d.IE = "110042490114";
        d.dest.UF = "SP";
        d.dest.CNPJCPF = "52998224725";
        d.dest.IE = "";
        d.vNF = Money::Parse("150,75");
        d.vICMS = Money::Parse("27,14");
        d.vST = Money::Parse("0");
        break;
    case T::tePedProrrog1:
    case T::tePedProrrog2: {
        auto* i1 = d.itemPedido().New();
        i1->numItem = 1;
        i1->qtdeItem = Money::Parse("2");
        auto* i2 = d.itemPedido().New();
        i2->numItem = 3;
        i2->qtdeItem = Money::Parse("1,5");
        break;
    }
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
        d.idPedidoCancelado = "ID111500" + chave + "01";
        break;
    case T::teCancSubst:
        d.chNFeRef = Chave("35", "11222333000181", "65", 1, 12346);
        break;
    case T::teComprEntregaNFe:
        d.dhEntrega = EncodeDateTime(2024, 1, 14, 16, 45, 10);
        d.nDoc = "52998224725";
        d.xNome = "Maria da Silva";
        d.latGPS = -23.55052;
        d.longGPS = -46.633308;
        d.hashComprovante = "aWv6LeEM4X6u4+qBI2OYZ8grigw=";
        d.dhHashComprovante = EncodeDateTime(2024, 1, 14, 16, 46, 0);
        break;
    case T::teCancComprEntregaNFe:
        d.nProtEvento = "135240000054321";
        break;
    case T::teAtorInteressadoNFe:
        d.tpAutor = TfisTipoAutor::taEmpresaEmitente;
        d.autXML().New()->CNPJCPF = "11.444.777/0001-61";
        d.tpAutorizacao = TAutorizacao::taPermite;
        break;
    default:
        break;
    }
}

} // namespace eventoteste
