// The DANFCe's issue and authorisation times on one clock. The issue time carries the terminal's
// offset and the protocol's receipt time the authority's; the receipt prints both on the wall
// clock of the issue, the instants unchanged. The document goes through its XML text as a reprint
// reads it (the offsets kept by the reader), and is printed on the ESC/POS receipt (read back
// with the printer emulator's decoder) and as the report form's PDF (read back with poppler),
// sale and cancellation.

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bancada.h"
#include "DeviceTestHelpers.h"
#include "PdfTeste.h"
#include "ReciboFixtures.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFCeFortes.h"
#include "fisNotasFiscais.h"

using namespace nfe;
using recibotest::Bancada;
using recibotest::Decodificar;

namespace
{

struct CasoFuso {
    const char* nome;
    const char* dhEmi;
    const char* dhRecbto;
    // Both printed on the issue's clock.
    const char* emissao;
    const char* autorizacao;
};

const CasoFuso kCasos[] = {
    {"EmissaoMenos3ProtocoloUTC", "2024-03-15T10:30:00-03:00", "2024-03-15T13:30:05+00:00",
     "15/03/2024 10:30:00", "15/03/2024 10:30:05"},
    {"EmissaoUTCProtocoloMenos3", "2024-03-15T13:38:19+00:00", "2024-03-15T10:38:21-03:00",
     "15/03/2024 13:38:19", "15/03/2024 13:38:21"},
    // The authority's date is the next day; on the issue's clock it is the same day.
    {"ProtocoloNoDiaSeguinteEmZ", "2024-03-15T23:59:58-03:00", "2024-03-16T02:59:59Z", "15/03/2024 23:59:58",
     "15/03/2024 23:59:59"},
    {"MesmoFuso", "2024-03-15T10:30:00-04:00", "2024-03-15T10:30:05-04:00", "15/03/2024 10:30:00",
     "15/03/2024 10:30:05"},
};

// The authorised sale's XML with its issue and receipt times replaced by the case's texts.
std::string XmlDoCaso(const CasoFuso& k)
{
    TZURoNFe componente;
    TNFe& nfe = componente.NotasFiscais().Add().NFe;
    recibos::VendaAutorizada(nfe);
    std::string xml = componente.NotasFiscais().Items(0).GerarXML();
    const auto trocar = [&xml](const char* tag, const std::string& texto) {
        const std::regex elemento(std::string("<") + tag + ">[^<]*</" + tag + ">");
        EXPECT_TRUE(std::regex_search(xml, elemento)) << tag << "\n" << xml;
        xml = std::regex_replace(xml, elemento, std::string("<") + tag + ">" + texto + "</" + tag + ">");
    };
    trocar("dhEmi", k.dhEmi);
    trocar("dhRecbto", k.dhRecbto);
    return xml;
}

TNFe& Carregar(TZURoNFe& componente, const CasoFuso& k)
{
    componente.NotasFiscais().Clear();
    EXPECT_TRUE(componente.NotasFiscais().LoadFromString(XmlDoCaso(k)));
    return componente.NotasFiscais().Items(0).NFe;
}

// The PDF's text with every run of blanks and line breaks as one blank: a line the form wraps
// reads as one.
std::string TextoCorrido(const std::string& pdf)
{
    return std::regex_replace(pdftest::TextoPDF(pdf), std::regex("\\s+"), " ");
}

void EsperarTrechos(const std::string& texto, const std::vector<std::string>& trechos)
{
    for (const std::string& s : trechos)
        EXPECT_NE(texto.find(s), std::string::npos) << s << "\n---\n" << texto;
}

} // namespace

TEST(DANFCeFusoHorario, EscPosPrintsBothTimesOnTheIssuesClock)
{
    for (const CasoFuso& k : kCasos) {
        SCOPED_TRACE(k.nome);
        {
            Bancada b;
            const TNFe& nfe = Carregar(b.componente, k);
            ASSERT_NE(nfe.procNFe.dhRecbto, 0);
            b.danfe.ImprimirDANFE();
            EsperarTrechos(Decodificar(b.Bytes()), {std::string("NFC-e nº 000000101 Série 001 ") + k.emissao,
                                                    std::string("Data de Autorização {/N}") + k.autorizacao});
        }
        {
            // The cancelled DANFCe's protocol line.
            Bancada b;
            recibos::Cancelamento(b.componente.EventoNFe(), Carregar(b.componente, k));
            b.danfe.ImprimirDANFECancelado();
            EsperarTrechos(Decodificar(b.Bytes()), {std::string("Emissão: ") + k.emissao,
                                                    std::string("135000000000101 ") + k.autorizacao});
        }
    }
}

TEST(DANFCeFusoHorario, ReportFormPrintsBothTimesOnTheIssuesClock)
{
    if (!pdftest::FerramentasDisponiveis())
        GTEST_SKIP() << "poppler-utils e zbar-tools ausentes";
    for (const CasoFuso& k : kCasos) {
        SCOPED_TRACE(k.nome);
        devtest::TempDir pasta;
        TZURoNFe componente;
        TZURoNFeDANFCeFortes danfe;
        danfe.SetZURoNFe(&componente);
        danfe.SetPathPDF(pasta.File("pdf"));
        recibos::Cancelamento(componente.EventoNFe(), Carregar(componente, k));

        danfe.ImprimirDANFEPDF();
        EsperarTrechos(TextoCorrido(danfe.ArquivoPDF()),
                       {k.emissao, std::string("Data de Autorização ") + k.autorizacao});
        danfe.ImprimirEVENTOPDF();
        EsperarTrechos(TextoCorrido(danfe.ArquivoPDF()),
                       {std::string("Emissão ") + k.emissao,
                        std::string("Protocolo de Autorização: 135000000000101 ") + k.autorizacao});
    }
}
