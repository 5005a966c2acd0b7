/*
 * Runs the certificate selection window through TDFeSSL on a temporary certificate store. SetUp
 * points PDV_ROOT at that store, creates two self-signed certificates with openssl and installs
 * the window as the selector. SelecionarCertificado blocks while the window is open, so a test
 * calls Responder first to queue its key presses. TearDown removes the selector and restores the
 * variable, since both outlive the fixture.
 */
#include "FSelecionarCertificado.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ZURoDFeSSL.h"
#include "ZURoDFeWinCrypt.h"

namespace
{

// Returns what the command wrote to standard output. The exit status is dropped, and a pipe that
// can't be opened gives an empty string.
std::string Executar(const std::string& comando)
{
    std::string saida;
    FILE* p = popen(comando.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        saida += buf;
    if (p)
        pclose(p);
    return saida;
}

// A data root with two certificates (PEM with the key beside it) in the
// current user's "My" store folder.
class FSelecionarCertificadoTest : public ::testing::Test
{
  protected:
    QTemporaryDir raiz;
    std::string antigo;
    std::string serie[2];

    void SetUp() override
    {
        const char* r = std::getenv("PDV_ROOT");
        antigo = r ? r : "";
        ::setenv("PDV_ROOT", raiz.path().toStdString().c_str(), 1);
        const std::string pasta = raiz.path().toStdString() + "/certificados/CurrentUser/My";
        const char* nomes[2] = {"a-loja:11222333000181", "b-filial:11444777000161"};
        for (int i = 0; i < 2; ++i) {
            const std::string base = pasta + "/" + std::string(1, char('a' + i));
            Executar("mkdir -p '" + pasta + "' && openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout '" +
                     base + ".key' -out '" + base + ".pem' -subj '/CN=" + nomes[i] + "' 2>/dev/null");
            std::string s = Executar("openssl x509 -noout -serial -in '" + base + ".pem'");
            // Keeps what lies between the equals sign and the line break: "serial=0A1B\n" has them
            // at 6 and 11, so 4 characters from position 7 give "0A1B".
            serie[i] = s.substr(s.find('=') + 1, s.find('\n') - s.find('=') - 1);
        }
        InstalarSeletorCertificado();
    }
    void TearDown() override
    {
        DefinirSeletorCertificado({});
        if (antigo.empty())
            ::unsetenv("PDV_ROOT");
        else
            ::setenv("PDV_ROOT", antigo.c_str(), 1);
    }

    // Presses the keys in the selection window once it is shown.
    static void Responder(std::vector<Qt::Key> teclas, QStringList* linhas = nullptr)
    {
        // The keys are captured by value because Responder returns before the timer fires; linhas
        // is a pointer and must outlive the modal call.
        QTimer::singleShot(0, [teclas, linhas] {
            auto* janela = qobject_cast<TFrmSelecionarCertificado*>(QApplication::activeModalWidget());
            if (!janela)
                return;
            // Row 1, the second certificate, is read before the keys are sent, as they close the
            // window.
            if (linhas)
                for (int c = 0; c < janela->grdCertificados->columnCount(); ++c)
                    *linhas << janela->grdCertificados->item(1, c)->text();
            for (Qt::Key k : teclas)
                QTest::keyClick(janela->grdCertificados, k);
        });
    }
};

} // namespace

TEST_F(FSelecionarCertificadoTest, ChoosingTheSecondLoadsIt)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    QStringList linha;
    Responder({Qt::Key_Down, Qt::Key_Return}, &linha);
    EXPECT_EQ(ssl.SelecionarCertificado(), serie[1]);
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ(ssl.DadosCertificado().CNPJ, "11444777000161");
    ASSERT_EQ(linha.size(), 5);
    EXPECT_EQ(linha[0], QStringLiteral("b-filial"));
    EXPECT_EQ(linha[1], QStringLiteral("11444777000161"));
    EXPECT_EQ(linha[4], QString::fromStdString(serie[1]));
}

TEST_F(FSelecionarCertificadoTest, EscGivesNothingAndLoadsNothing)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    // Down moves the selection first, so Esc is shown to discard a row already chosen.
    Responder({Qt::Key_Down, Qt::Key_Escape});
    EXPECT_EQ(ssl.SelecionarCertificado(), "");
    EXPECT_FALSE(ssl.CertificadoLido());
}
