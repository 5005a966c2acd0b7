/*
 * Exercises the configuration screen's logic: the table of fields and their choices, the load,
 * edit and save cycle on CONFIGURACAO, the import section of the ini file, and the reload of a
 * context in use. The database tests build a fresh environment per test and read the table back
 * through their own queries, so they compare what reached the database, not what the edited object
 * remembers. An edit goes through Abrir, Definir and Gravar in that order. The last test saves
 * first and then reloads, because the context takes its new settings from the stored row.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "ConfigurarSistema.h"
#include "ContextoPrincipal.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "TestDatabases.h"
#include "ZURoException.h"

namespace
{

// Label shown -> value stored, for every choice of the window.
TEST(ConfigurarSistemaCampos, MapasDeEscolha)
{
    // The options are compared by position, so their order matters as well as their text. The same
    // Sim/Não pair is stored differently by column: Sim is "0" in INDRATISSQN, "SIM" in
    // SATQRCODELATERAL and "S" in ABRIRGAVETA, so one shared yes/no list would store wrong values.
    const struct {
        const char* coluna;
        std::vector<std::pair<const char*, const char*>> opcoes;
    } mapas[] = {
        {"REGIME_TRIB", {{"1 - Simples Nacional", "1"}}},
        {"NFE_FORMAEMISSAO",
         {{"Normal", "1"}, {"Contingência (offline)", "2"}, {"SCAN", "3"}, {"EPEC", "4"}, {"FSDA", "5"}}},
        {"NFE_AMBIENTE", {{"Produção (Real)", "0"}, {"Homologação (Teste)", "1"}}},
        {"INDRATISSQN", {{"Sim", "0"}, {"Não", "1"}}},
        {"SSL_TIPO", {{"OpenSSL", "OPENSSL"}, {"WinCrypt", "WINCRYPT"}, {"Capicom", "CAPICOM"}}},
        {"TSL_TIPO", {{"LT_ALL", "LT_ALL"}, {"LT_TLSV1_2", "LT_TLSV1_2"}}},
        {"NFCE_QRCODE", {{"1.00", "1"}, {"2.00", "2"}}},
        {"SATMODELO",
         {{"satNenhum", "0"},
          {"satDinamico_cdecl", "1"},
          {"satDinamico_stdcall", "2"},
          {"mfe_Integrador_XML", "3"}}},
        {"SATQRCODELATERAL", {{"Sim", "SIM"}, {"Não", "NAO"}}},
        {"SATLOGOLATERAL", {{"Sim", "SIM"}, {"Não", "NAO"}}},
        {"ABRIRGAVETA", {{"Sim", "S"}, {"Não", "N"}}},
        {"SATNFCE", {{"NFC-e", "NFCE"}, {"SAT CF-e", "SAT"}}},
        {"NFCE_DANFE", {{"Tela (formato A4)", "TELA"}, {"Bobina (40 colunas )", "PDV"}}},
        {"PDVTIPOFISCAL", {{"Fiscal", "FISCAL"}, {"Não Fiscal", "NAOFISCAL"}}},
    };
    for (const auto& mapa : mapas) {
        SCOPED_TRACE(mapa.coluna);
        const TCampoConfig* campo = TConfigurarSistema::Campo(mapa.coluna);
        ASSERT_NE(campo, nullptr);
        // Stops the test on a size mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(campo->Opcoes.size(), mapa.opcoes.size());
        for (size_t i = 0; i < mapa.opcoes.size(); ++i) {
            EXPECT_STREQ(campo->Opcoes[i].Rotulo, mapa.opcoes[i].first);
            EXPECT_STREQ(campo->Opcoes[i].Valor, mapa.opcoes[i].second);
        }
    }
    // Seven options numbered from 0 to 6; the count and both ends are checked, not the labels
    // between them.
    const TCampoConfig* issqn = TConfigurarSistema::Campo("REGTRIBISSQN");
    ASSERT_EQ(issqn->Opcoes.size(), 7u);
    EXPECT_STREQ(issqn->Opcoes.front().Rotulo, "0 - Nenhum");
    EXPECT_STREQ(issqn->Opcoes.back().Rotulo, "6 - Microempresário e Empresa de Pequeno Porte (ME EPP)");
    // A stored value that matches no option gives -1. REGIME_TRIB offers "1" alone, so "3" has no
    // index, yet it must survive a save, as GravaSoOQueMudou checks.
    EXPECT_EQ(TConfigurarSistema::IndiceOpcao(*TConfigurarSistema::Campo("REGIME_TRIB"), "3"), -1);
    EXPECT_EQ(TConfigurarSistema::Campo("EMAIL_SSLTSL")->Tipo, TTipoCampoConfig::SimNao);
    EXPECT_EQ(TConfigurarSistema::Campo("NFE_ENVIAREMAIL")->Tipo, TTipoCampoConfig::SimNao);
}

TEST(ConfigurarSistemaCampos, ListasDaImpressora)
{
    const QStringList modelos = ModelosImpressora();
    ASSERT_EQ(modelos.size(), 14);
    EXPECT_EQ(modelos.front(), "ppTexto");
    EXPECT_EQ(modelos.back(), "ppExterno");

    // The expected order is detected serial ports, the stored port, printers with a "RAW:" prefix,
    // then the fixed examples. Here that gives four entries followed by the ten of PortasExemplo.
    const QStringList portas =
        PortasImpressora({"/dev/ttyS4"}, "TCP:10.0.0.9:9100", {"Balcao", "Escritorio"});
    QStringList esperadas = {"/dev/ttyS4", "TCP:10.0.0.9:9100", "RAW:Balcao", "RAW:Escritorio"};
    esperadas << PortasExemplo();
    EXPECT_EQ(portas, esperadas);
    EXPECT_EQ(PortasExemplo().size(), 10);
    EXPECT_EQ(PortasExemplo().back(), "/tmp/ecf.txt");
    // An empty stored port adds nothing.
    EXPECT_EQ(PortasImpressora({}, " ", {}), PortasExemplo());
}

class ConfigurarSistemaTest : public testing::Test
{
  protected:
    void SetUp() override { env_ = std::make_unique<pdvtest::TestEnvironment>(); }

    // Every column of the row as text, to compare before and after.
    QStringList Linha()
    {
        // SELECT * takes in columns the tests do not name, so a stray write to one of them also
        // shows up in the comparison.
        QSqlQuery q(env_->terminalDb());
        EXPECT_TRUE(q.exec("SELECT * FROM CONFIGURACAO")) << q.lastError().text().toStdString();
        QStringList linha;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                linha << q.record().fieldName(i) + "=" + q.value(i).toString();
        return linha;
    }

    QString Coluna(const char* coluna)
    {
        QSqlQuery q(env_->terminalDb());
        // The column name is put into the SQL text because a bound parameter can stand for a value
        // but not for an identifier.
        EXPECT_TRUE(q.exec(QString("SELECT %1 FROM CONFIGURACAO").arg(coluna)));
        // The marker tells a missing row apart from a column that is merely empty.
        return q.next() ? q.value(0).toString() : QString("<sem linha>");
    }

    std::unique_ptr<pdvtest::TestEnvironment> env_;
};

TEST_F(ConfigurarSistemaTest, GravaSoOQueMudou)
{
    const QStringList antes = Linha();
    {
        TConfigurarSistema cfg(env_->terminalDb());
        cfg.Abrir();
        EXPECT_FALSE(cfg.Novo());
        EXPECT_EQ(cfg.Valor("UF"), "SP");
        // Untouched, or given back its own values: nothing is written.
        cfg.Definir("UF", "SP");
        // Alteradas goes by difference from the loaded value, not by whether Definir was called,
        // so setting a field to what it already holds leaves nothing pending and Gravar returns
        // false.
        cfg.Definir("REGIME_TRIB", cfg.Valor("REGIME_TRIB"));
        EXPECT_TRUE(cfg.Alteradas().isEmpty());
        EXPECT_FALSE(cfg.Gravar());
        // Edited, then cancelled.
        cfg.Definir("UF", "RJ");
        cfg.Definir("NFE_CERTIFICADO_SENHA", "segredo");
        // Cancelar drops both pending edits; the Gravar after it has nothing to write and returns
        // false.
        cfg.Cancelar();
        EXPECT_FALSE(cfg.Gravar());
    }
    EXPECT_EQ(Linha(), antes);

    // REGIME_TRIB 3 (no choice offers it) stays 3 while another column is saved.
    env_->runSql(pdvtest::Database::Terminal, "UPDATE CONFIGURACAO SET REGIME_TRIB = 3;");
    // Opened after the UPDATE, so it loads the 3. The object from the block above would still hold
    // the earlier row.
    TConfigurarSistema cfg(env_->terminalDb());
    cfg.Abrir();
    EXPECT_EQ(cfg.Valor("REGIME_TRIB"), "3");
    cfg.Definir("UF", "RJ");
    // Typed with a decimal comma, stored as a number: "2,75" becomes 2.75 in the column and is
    // shown as "2,75" again when reread below.
    cfg.Definir("REGIME_TRIBALIQUOT", "2,75");
    // Emptying a field that had a value counts as a change like the others.
    cfg.Definir("EMAIL_SMTPPORTA", "");
    EXPECT_EQ(cfg.Alteradas(), (QStringList{"UF", "REGIME_TRIBALIQUOT", "EMAIL_SMTPPORTA"}));
    EXPECT_TRUE(cfg.Gravar());
    EXPECT_EQ(Coluna("UF"), "RJ");
    EXPECT_EQ(Coluna("REGIME_TRIB"), "3");
    EXPECT_EQ(Coluna("REGIME_TRIBALIQUOT"), "2.75");
    // A successful save makes the saved values the new baseline, so nothing stays pending.
    EXPECT_TRUE(cfg.Alteradas().isEmpty());

    // A second object reads the row afresh, which shows that the comma comes from formatting on
    // load and not from the text typed into cfg.
    TConfigurarSistema releitura(env_->terminalDb());
    releitura.Abrir();
    EXPECT_EQ(releitura.Valor("REGIME_TRIBALIQUOT"), "2,75");

    // A number that does not read is refused and stays pending.
    cfg.Definir("IDCIDADE", "abc");
    // The failed save must keep the edit, so that the user can correct it; Alteradas still lists
    // IDCIDADE afterwards.
    EXPECT_THROW(cfg.Gravar(), EZURoException);
    EXPECT_EQ(cfg.Alteradas(), QStringList{"IDCIDADE"});
}

TEST_F(ConfigurarSistemaTest, LinhaNovaGanhaPais)
{
    // With no row in the table, Abrir starts a new one: Novo is true and the country is already
    // filled in before any edit.
    env_->runSql(pdvtest::Database::Terminal, "DELETE FROM CONFIGURACAO;");
    TConfigurarSistema cfg(env_->terminalDb());
    cfg.Abrir();
    EXPECT_TRUE(cfg.Novo());
    EXPECT_EQ(cfg.Valor("IDPAIS"), "1058");
    cfg.Definir("NOME", "LOJA NOVA");
    EXPECT_TRUE(cfg.Gravar());
    // The test sets NOME and nothing else, so the country name and code in the saved row come from
    // the defaults of a new row.
    EXPECT_EQ(Coluna("NOMEPAIS"), "BRASIL");
    EXPECT_EQ(Coluna("IDPAIS"), "1058");
    EXPECT_EQ(Coluna("NOME"), "LOJA NOVA");
    // Once inserted, the row is no longer new; a further save has to update it, not insert a
    // second one.
    EXPECT_FALSE(cfg.Novo());
}

TEST_F(ConfigurarSistemaTest, ImportacaoNoIni)
{
    // A back-office file with comments, spacing and other sections.
    const std::string original =
        "; arquivo do retaguarda\r\n[PARAMETROS]\r\nEMPRESA = 1\r\nTerminalPDV=1\r\n"
        "Database=" +
        env_->path(pdvtest::Database::Main) + "\r\nDBConfig=" + env_->path(pdvtest::Database::Terminal) +
        "\r\n\r\n[DBIMPORTA]\r\nUSARIMPORTACAO = 1\r\nCAMINHODB=" + env_->path(pdvtest::Database::Import) +
        "\r\n[OUTRA]\r\nX=y\r\n";
    // Binary mode keeps the \r\n bytes as written. The temporary stream closes at the end of the
    // statement, so the file is complete before it is read.
    std::ofstream(env_->iniPath(), std::ios::binary) << original;

    TConfigImportacao c = LerConfigImportacao();
    EXPECT_TRUE(c.Usar);
    // The line ends in \r\n, so equality also shows that no carriage return sticks to the path.
    EXPECT_EQ(c.Caminho.toStdString(), env_->path(pdvtest::Database::Import));
    c.Usar = false;
    GravarConfigImportacao(c);

    std::ostringstream lido;
    lido << std::ifstream(env_->iniPath(), std::ios::binary).rdbuf();
    std::string esperado = original;
    // Replaces the 18 characters of "USARIMPORTACAO = 1" and nothing else: the spaces around the
    // sign, the comment line and the other sections must come back byte for byte.
    esperado.replace(esperado.find("USARIMPORTACAO = 1"), 18, "USARIMPORTACAO = 0");
    EXPECT_EQ(lido.str(), esperado);
    EXPECT_FALSE(LerConfigImportacao().Usar);
}

TEST_F(ConfigurarSistemaTest, TestarConexaoUsaOCaminhoDigitado)
{
    EXPECT_TRUE(TestarConexaoImportacao(QString::fromStdString(env_->path(pdvtest::Database::Import))));
    EXPECT_FALSE(TestarConexaoImportacao(QString::fromStdString(env_->root() + "/nao/existe.fdb")));
    EXPECT_FALSE(TestarConexaoImportacao(""));
    // The connection made at start-up is untouched.
    QSqlQuery q(env_->importDb());
    // RDB$DATABASE is a Firebird system table, so the query needs no application table. It fails
    // if the trial connections above closed or replaced the one in use.
    EXPECT_TRUE(q.exec("SELECT 1 FROM RDB$DATABASE")) << q.lastError().text().toStdString();
}

// Records the reload's steps; SetCertificado can fail.
class FiscaisGravados : public TServicosFiscaisNaoImplementado
{
  public:
    // Keeps references to the context and the list, so both must be alive whenever a step is
    // called.
    FiscaisGravados(IZURoNFe& nfe, TContextoPrincipal& ctx, QStringList& passos)
        : TServicosFiscaisNaoImplementado(nfe), FCtx(ctx), FPassos(passos)
    {
    }
    void SetCertificado() override
    {
        // Noted before the throw, so a failing step still appears in the list. The path is read
        // from the context at call time, which shows that the configuration was reloaded before
        // the certificate was set.
        FPassos << "SetCertificado:" + FCtx.Configuracao.NFECertArquivo;
        if (Falhar)
            throw EZURoException("Certificado inválido");
    }
    void NFCePreparaImpressora() override { FPassos << "NFCePreparaImpressora"; }
    bool Falhar = false;

  private:
    TContextoPrincipal& FCtx;
    QStringList& FPassos;
};

TEST_F(ConfigurarSistemaTest, RecarregaNaOrdemMesmoComFalha)
{
    TContextoPrincipal ctx(env_->conexoes());
    QStringList passos;
    auto fiscais = std::make_unique<FiscaisGravados>(*ctx.ZURoNFe1, ctx, passos);
    // Taken before the move: the object keeps its address when ownership passes to the context,
    // while the local pointer becomes null.
    FiscaisGravados& f = *fiscais;
    ctx.ServicosFiscais = std::move(fiscais);

    TConfigurarSistema cfg(env_->terminalDb());
    cfg.Abrir();
    cfg.Definir("NFE_CERTIFICADO_LOCAL", "/certs/nova.pfx");
    cfg.Definir("SSL_TIPO", "OPENSSL");
    cfg.Definir("TSL_TIPO", "LT_ALL");
    ASSERT_TRUE(cfg.Gravar());

    f.Falhar = true;
    // The certificate error is returned in the list instead of being thrown, and the printer and
    // caption steps still run after it, in that order.
    const QStringList erros = RecarregarConfiguracao(ctx, [&] { passos << "Caption"; });
    EXPECT_EQ(erros, QStringList{"Certificado inválido"});
    EXPECT_EQ(passos, (QStringList{"SetCertificado:/certs/nova.pfx", "NFCePreparaImpressora", "Caption"}));
    // The cast is unchecked and relies on the context having created this concrete type. The saved
    // TSL_TIPO text "LT_ALL" must arrive here as the enum value LT_all, even though the
    // certificate step failed.
    auto& nfe = static_cast<TZURoNFeNaoImplementado&>(*ctx.ZURoNFe1);
    EXPECT_EQ(nfe.SSLType, TSSLType::LT_all);
}

} // namespace
