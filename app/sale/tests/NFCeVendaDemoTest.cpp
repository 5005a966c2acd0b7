// The NFC-e of a demo sale made on the real main window, offscreen, on the
// demo NFC-e terminal: F3, three items (one an in-store weighed label), a CPF
// typed with F9, F5 with cash and change. The document step fills and
// generates the NFC-e from the sale, signs it with the stand-in authority's
// test certificate and sends it there; the signed document must pass the
// official schema (xmllint) and the signature check (xmlsec1), its QR code
// must be the one nfe-check computes from the same values, and the stand-in
// must authorise it.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTest>

#include "ContextoPrincipal.h"
#include "FItemDialogos.h"
#include "FPrincipal.h"
#include "MontagemFiscalTeste.h"
#include "NFCeVenda.h"
#include "RespondedorVenda.h"
#include "SefazStandin.h"
#include "Sequencias.h"
#include "SituacaoFiscal.h"
#include "ServicosFiscais.h"
#include "ZURoNFe.h"
#include "ZURoNFeCheckout.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "nfeAutorizacao.h"
#include "nfeWebServices.h"

namespace
{

// The stand-in's CSC (nfe/ws/standin/servico_autorizacao.py).
using fiscalteste::kCSCStandin;
using fiscalteste::kIdCSCStandin;

// What the document step did with the sale's NFC-e.
struct TEmitida {
    int numero = 0;
    int cNF = 0;
    std::string chave;
    std::string chaveRefeita;
    std::string cpfRefeito;
    std::string xml; // the signed NFe
    int cStat = 0;
    std::string erro;
};

// The document step of the completion for this test: the NFC-e of the sale
// on screen, numbered from the terminal's sequence, generated twice (the
// second time with the first number and code, as an issue made again
// would), signed, validated and sent synchronously.
class TNFCeDemo : public TServicosFiscaisNaoImplementado
{
  public:
    TNFCeDemo(TContextoPrincipal& ctx, TFrmPrincipal& janela, nfe::TZURoNFe& componente, TEmitida& emitida)
        : TServicosFiscaisNaoImplementado(*ctx.ZURoNFe1), FContexto(ctx), FJanela(janela),
          FComponente(componente), FEmitida(emitida)
    {
    }

    bool EmitirNFCe(int, const TConsumidorNFCe&) override
    {
        try {
            auto nfce = [this] {
                return TNFCeVenda(FContexto, FComponente, FJanela.CodigoVendaAtual(),
                                  FJanela.Venda().ConsumidorNFCe(), FContexto.CartoesVenda);
            };
            TNFCeVenda primeira = nfce();
            primeira.VerificarNFCe();
            FEmitida.numero = TSequencias(FContexto.ConexaoTerminal())
                                  .ProximaSequenciaNFCe(FContexto.Configuracao.TerminalPDV);
            FEmitida.cNF = primeira.GerarNFCe(FEmitida.numero);
            FEmitida.chave = FComponente.NotasFiscais().Items(0).NFe.infNFe.ID;
            nfce().GerarNFCe(FEmitida.numero, FEmitida.cNF);
            const nfe::NotaFiscal& nota = FComponente.NotasFiscais().Items(0);
            FEmitida.chaveRefeita = nota.NFe.infNFe.ID;
            FEmitida.cpfRefeito = nota.NFe.Dest.CNPJCPF;
            FComponente.NotasFiscais().Assinar();
            FComponente.NotasFiscais().Validar();
            FEmitida.xml = FComponente.NotasFiscais().Items(0).XMLAssinado();
            // Recorded before it is sent, and its answer after, through the row's writer.
            TRegistroFiscal registro(FContexto.ConexaoPrincipal(), FJanela.CodigoVendaAtual());
            const QString chave = QString::fromStdString(FEmitida.chave.substr(3));
            TSituacaoFiscal s = registro.Numerar(registro.Ler(), FEmitida.numero, chave, {});
            s = registro.Assinar(s, QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\") + chave +
                                        QStringLiteral("-nfe.xml"));
            FComponente.Enviar("1", false, true);
            const nfe::TProcNFe& proc = FComponente.NotasFiscais().Items(0).NFe.procNFe;
            registro.Registrar(s, {chave, s.Arquivo(), QString::fromStdString(proc.nProt),
                                   QString::fromStdString(proc.xMotivo), proc.cStat, true});
        } catch (const std::exception& e) {
            FEmitida.erro = e.what();
        }
        FEmitida.cStat = FComponente.WebServices().Enviar().cStat();
        return FEmitida.erro.empty();
    }

  private:
    TContextoPrincipal& FContexto;
    TFrmPrincipal& FJanela;
    nfe::TZURoNFe& FComponente;
    TEmitida& FEmitida;
};

// The text between the first `abre` and the next `fecha`.
std::string Entre(const std::string& xml, const std::string& abre, const std::string& fecha)
{
    const size_t i = xml.find(abre);
    if (i == std::string::npos)
        return {};
    const size_t j = xml.find(fecha, i + abre.size());
    return j == std::string::npos ? std::string() : xml.substr(i + abre.size(), j - i - abre.size());
}

std::string Aspas(const std::string& texto)
{
    return "'" + texto + "'";
}

class NFCeVendaDemoTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    void SetUp() override
    {
        TesteJanelaPrincipal::SetUp();
        Preparar({.terminal = pdvtest::TerminalConfig::NFCe});
        AbrirCaixa();
        ResponderAVenda(QStringLiteral("50,00"));
        respondedor_->outraJanela = [](QWidget* modal) { janelateste::ResponderCPF(modal); };
        // The real NF-e component; the fiscal routines keep a reference to it.
        Abrir([](TContextoPrincipal& ctx) {
            ctx.ZURoNFe1 = CriarZURoNFe();
            ctx.ServicosFiscais = std::make_unique<TServicosFiscaisNaoImplementado>(*ctx.ZURoNFe1);
        });
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        ASSERT_TRUE(ctx.FTipoVendaFiscal);
        ASSERT_EQ(ctx.FNaturezaFiscal, QStringLiteral("NFCE"));
        componente_ = &static_cast<TZURoNFeCheckout&>(*ctx.ZURoNFe1).Componente();
        // The stand-in's test certificate, CSC, services table and CA.
        sefaz_.Configurar(*componente_);
        componente_->Configuracoes().Geral().SetModeloDF(nfe::TfisModeloDF::moNFCe);
        ctx.ServicosFiscais = std::make_unique<TNFCeDemo>(ctx, *janela_, *componente_, emitida_);
        mensagens_.clear();
    }

    standin::TSefazStandin sefaz_;
    nfe::TZURoNFe* componente_ = nullptr;
    TEmitida emitida_;
};

TEST_F(NFCeVendaDemoTest, SignedSchemaValidAndAuthorised)
{
    // 0,750 kg of product 12 at 6,00/kg: a label of 4,50.
    const QString etiqueta = janelateste::EtiquetaBalanca(janela_->Contexto().Configuracao.BalancaMascara,
                                                          QStringLiteral("0012"), QStringLiteral("000450"));

    QTest::keyClick(janela_.get(), Qt::Key_F3);
    ASSERT_TRUE(janela_->Venda().VendaIniciada());
    Digitar(QStringLiteral("1"));             // ARROZ TIPO 1 5KG, 10,00
    Digitar(QStringLiteral("7891000200032")); // ROSQUINHA CASEIRA 300G, 6,90 (scale not relevant)
    Digitar(etiqueta);                        // PRESUNTO FATIADO KG, 4,50
    ASSERT_EQ(janela_->FModeloItens->rowCount(), 3);
    Tecla(Qt::Key_F9);
    EXPECT_TRUE(janela_->Venda().Finformoucpf);

    Tecla(Qt::Key_F5);
    EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
    ASSERT_EQ(emitida_.erro, "");
    EXPECT_EQ(emitida_.cStat, 100) << "the stand-in authorised it (no 464)";
    EXPECT_EQ(sefaz_.Contagem("autorizadas"), 1);
    EXPECT_FALSE(janela_->Venda().VendaIniciada()) << "the sale was concluded";
    EXPECT_FALSE(janela_->Venda().Finformoucpf) << "cleared when the sale ended";

    // Made again with the first number and code: the same key and the CPF kept.
    EXPECT_EQ(emitida_.numero, 1);
    EXPECT_EQ(emitida_.chaveRefeita, emitida_.chave);
    EXPECT_EQ(emitida_.cpfRefeito, "11144477735");

    const std::string& xml = emitida_.xml;
    for (const char* trecho :
         {"<mod>65</mod>", "<natOp>VENDA CONSUMIDOR</natOp>", "<CPF>11144477735</CPF>",
          "<indEscala>N</indEscala>", "<CNPJFab>11222333000181</CNPJFab>", "<cEAN>SEM GTIN</cEAN>",
          "<vNF>21.40</vNF>", "<tPag>01</tPag><vPag>50.00</vPag>", "<vTroco>28.60</vTroco>",
          "<qCom>0.7500</qCom>"})
        EXPECT_NE(xml.find(trecho), std::string::npos) << trecho << "\n" << xml;

    const std::string arquivo = sefaz_.pasta.Escrever("nfce.xml", xml);
    EXPECT_EQ(standin::Xmllint(arquivo, "nfe_v4.00.xsd"), "");
    EXPECT_EQ(sefaz_.Xmlsec(arquivo), "");

    // The QR code as nfe-check computes it from the same values and the stand-in's CSC.
    // Written as text (a version-2 code holds no character to escape) or in a CDATA section.
    std::string qrCode = Entre(xml, "<qrCode>", "</qrCode>");
    if (qrCode.rfind("<![CDATA[", 0) == 0)
        qrCode = qrCode.substr(9, qrCode.size() - 12);
    ASSERT_NE(qrCode.find("?p="), std::string::npos) << xml;
    const std::string dhEmi = Entre(xml, "<dhEmi>", "</dhEmi>");
    const std::string comando = std::string(NFE_CHECK) + " qrcode --uf 35 --amb 2 --chave " +
                                emitida_.chave.substr(3) + " --emissao " + dhEmi.substr(0, 19) + " --vnf " +
                                Entre(xml, "<vNF>", "</vNF>") + " --vicms " +
                                Entre(xml, "<vICMS>", "</vICMS>") + " --digest " +
                                Aspas(Entre(xml, "<DigestValue>", "</DigestValue>")) +
                                " --dest 11144477735 --idcsc " + kIdCSCStandin + " --csc " + kCSCStandin +
                                " --url " + Aspas(qrCode.substr(0, qrCode.find("?p="))) + " 2>&1";
    int rc = -1;
    const std::string impresso = standin::Executar(comando, &rc);
    EXPECT_EQ(rc, 0) << impresso;
    EXPECT_EQ(TrimText(impresso), qrCode);
}

} // namespace
