#pragma once
// A document host for tests and nfe-check: the settings as plain fields, a security facade of its
// own, a fixed QR-code text of the version-2 form, an optional DANFE and the saver of the host base.

#include <string>

#include "ZURoDFeSSL.h"
#include "fisNotasFiscais.h"

namespace nfe::testdocs
{

class THostTeste : public TNFeHost
{
  public:
    TNFeHostConfiguracoes Conf;
    TDFeSSL Ssl;
    TZURoDFeDANFeReport* Danfe = nullptr;
    bool AntesDeAssinar = false;
    // The QR codes asked for, in order.
    int PedidosQRCode = 0;

    const TNFeHostConfiguracoes& Configuracoes() const override { return Conf; }
    std::string GetURLQRCode(int, TfisTipoAmbiente tpAmb, const std::string& Chave, const std::string&,
                             TDateTime, Money, Money, const std::string&, double,
                             const TFusoLido& = {}) override
    {
        ++PedidosQRCode;
        return "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + Chave + "|2|" +
               TfisTipoAmbienteToCode(tpAmb) + "|1|0A1B2C3D4E5F60718293A4B5C6D7E8F901234567";
    }
    std::string GetURLConsultaNFCe(int, TfisTipoAmbiente, double) override
    {
        return "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
    }
    TDFeSSL& SSL() override { return Ssl; }
    bool TemOnAntesDeAssinar() const override { return AntesDeAssinar; }
    TZURoDFeDANFeReport* DANFE() const override { return Danfe; }
};

} // namespace nfe::testdocs
