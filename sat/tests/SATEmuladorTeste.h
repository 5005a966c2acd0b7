/*
 * Gives SAT tests a temporary state folder, a driver made on first use and the host object that
 * the driver asks for the library name, activation code and session number. A command is passed as
 * a function: the fixture makes sure the driver exists, advances the session, runs it and can
 * split the reply into fields. Tests steer the driver through the host's fields, and one that
 * wants another library must name it before the first command. Free functions build the sale and
 * cancellation XML and handle small text files.
 */
#pragma once
// What the SAT tests share: an owner for the drivers, a device of their own
// (the emulator library with its state in a temporary folder), commands run
// with fresh sessions, and a three-item sale.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZURoSATClass.h"

class TDonoTeste : public IZURoSATDono
{
  public:
    std::string nome = SAT_EMULADOR;
    std::string codigo = "codigo-123";
    int sessao = 0;
    int pedidosDeCodigo = 0;

    std::string NomeDLL() const override { return nome; }
    std::string codigoDeAtivacao() override
    {
        // Counting here lets a test compare the total before and after a command, and so see
        // whether the driver asked for the code and how often.
        ++pedidosDeCodigo;
        return codigo;
    }
    int numeroSessao() const override { return sessao; }
};

// The reply split at every "|", empty fields kept.
inline std::vector<std::string> Campos(const std::string& resposta)
{
    // One empty field to start with means an empty reply gives one field, not none. "4321|08000||"
    // gives four, the last two empty.
    std::vector<std::string> campos(1);
    for (char c : resposta)
        if (c == '|')
            campos.emplace_back();
        else
            campos.back() += c;
    return campos;
}

inline std::string LerTexto(const std::filesystem::path& arquivo)
{
    // Reading until the stream ends, without asking for a size, also works for /proc files, which
    // report size zero. A file that cannot be opened gives an empty string.
    std::ifstream in(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void GravarTexto(const std::filesystem::path& arquivo, const std::string& texto,
                        bool acrescentar = false)
{
    std::ofstream out(arquivo, std::ios::binary | (acrescentar ? std::ios::app : std::ios::trunc));
    out << texto;
}

// True while the process has the library mapped.
inline bool BibliotecaMapeada(const std::string& caminho)
{
    // The map shows resolved paths, so links in the name are resolved before the search.
    // canonical() throws if the file does not exist.
    return LerTexto("/proc/self/maps").find(std::filesystem::canonical(caminho).string()) !=
           std::string::npos;
}

constexpr const char* CNPJ_SH = "16716114000172";
constexpr const char* CNPJ_EMITENTE = "11222333000181";
constexpr const char* SIGN_AC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";

// A sale of three items: a grocery item with a discount, fuel (truncated) and
// a service with ISSQN and a surcharge; a discount on the subtotal; two
// payments with change.
inline std::string
VendaTresItens(const std::string& pagamentos = "<MP><cMP>01</cMP><vMP>50.00</vMP></MP>"
                                               "<MP><cMP>03</cMP><vMP>50.00</vMP><cAdmC>999</cAdmC></MP>")
{
    // By hand: item 1 is 3 x 3.33 - 0.50 = 9.49, the vBC given; item 2 is 10.555 x 5.799 =
    // 61.208445, truncated to 61.20 where rounding would give 61.21; item 3 is 25.00 + 1.00 =
    // 26.00. Less the 1.00 subtotal discount that makes 95.69, so the default payments of 100.00
    // leave 4.31 of change.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
           "<CFe><infCFe versaoDadosEnt=\"0.08\">"
           "<ide><CNPJ>" +
           CNPJ_SH + "</CNPJ><signAC>" + SIGN_AC +
           "</signAC><numeroCaixa>001</numeroCaixa></ide>"
           "<emit><CNPJ>" +
           CNPJ_EMITENTE +
           "</CNPJ><IE>111111111111</IE><IM>123123</IM>"
           "<cRegTribISSQN>3</cRegTribISSQN><indRatISSQN>N</indRatISSQN></emit>"
           "<dest><CPF>11144477735</CPF><xNome>CONSUMIDOR</xNome></dest>"
           "<det nItem=\"1\"><prod><cProd>001</cProd><cEAN>7891000100103</cEAN><xProd>ARROZ</xProd>"
           "<NCM>10063021</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>3.0000</qCom><vUnCom>3.33</vUnCom>"
           "<indRegra>A</indRegra><vDesc>0.50</vDesc></prod>"
           "<imposto><vItem12741>1.20</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</"
           "pICMS>"
           "</ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>9.49</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>"
           "<COFINS><COFINSAliq><CST>01</CST><vBC>9.49</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS>"
           "</imposto></det>"
           "<det nItem=\"2\"><prod><cProd>002</cProd><xProd>GASOLINA COMUM</xProd><NCM>27101259</NCM>"
           "<CFOP>5656</CFOP><uCom>L</uCom><qCom>10.5550</qCom><vUnCom>5.799</vUnCom><indRegra>T</indRegra></"
           "prod>"
           "<imposto><ICMS><ICMS40><Orig>0</Orig><CST>60</CST></ICMS40></ICMS><PIS><PISNT><CST>04</CST></"
           "PISNT>"
           "</PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto></det>"
           "<det "
           "nItem=\"3\"><prod><cProd>003</cProd><xProd>INSTALACAO</xProd><CFOP>5933</CFOP><uCom>UN</uCom>"
           "<qCom>1.0000</qCom><vUnCom>25.00</vUnCom><indRegra>A</indRegra><vOutro>1.00</vOutro></prod>"
           "<imposto><ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>5.00</vAliq><cMunFG>3550308</cMunFG>"
           "<cListServ>01.01</cListServ><cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN>"
           "<PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>"
           "</imposto></det>"
           "<total><DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr><vCFeLei12741>3.40</"
           "vCFeLei12741>"
           "</total><pgto>" +
           pagamentos +
           "</pgto>"
           "<infAdic><infCpl>Obrigado  pela preferencia</infCpl></infAdic></infCFe></CFe>";
}

// The cancellation of a sale, as the application sends it.
inline std::string CancelamentoDe(const std::string& chave)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"") + chave +
           "\"><ide><CNPJ>" + CNPJ_SH + "</CNPJ><signAC>" + SIGN_AC +
           "</signAC><numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/></infCFe></CFeCanc>";
}

// A test with a device of its own: the emulator's state in a fresh folder,
// reached through the cdecl driver.
class SATEmuladorTeste : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char modelo[] = "/tmp/sat-teste-XXXXXX";
        FPasta = ::mkdtemp(modelo);
        FEstado = FPasta / "estado";
        std::filesystem::create_directories(FEstado);
        ::setenv("SAT_EMULADOR_PASTA", FEstado.c_str(), 1);
    }
    void TearDown() override
    {
        // The driver goes before the folder that holds its device's state. Removal then uses the
        // error_code form, so a leftover file cannot make TearDown throw.
        FDriver.reset();
        std::error_code ec;
        std::filesystem::remove_all(FPasta, ec);
    }

    TZURoSATClass& Driver()
    {
        // Creation waits for the first use so that a test can still change FDono.nome, or put a
        // driver of its own in FDriver. Such a driver is returned as it is, and the test must call
        // Inicializar itself.
        if (!FDriver) {
            FDriver = std::make_unique<TZURoSATDinamico_cdecl>(FDono);
            FDriver->Inicializar();
        }
        return *FDriver;
    }

    // Runs the command under the next session number.
    std::string Comando(const std::function<std::string(TZURoSATClass&)>& comando)
    {
        TZURoSATClass& d = Driver();
        // Advanced after the driver is ready, so a failed load uses up no number. The first
        // command runs as session 1, and FDono.sessao afterwards still holds the number of the
        // last command.
        ++FDono.sessao;
        return comando(d);
    }
    std::vector<std::string> CamposDe(const std::function<std::string(TZURoSATClass&)>& comando)
    {
        return Campos(Comando(comando));
    }

    void Ativar()
    {
        // Activation comes before association, and the two use up two session numbers. A failed
        // ASSERT leaves only this function; the calling test goes on.
        ASSERT_EQ(CamposDe([](TZURoSATClass& d) { return d.AtivarSAT(1, CNPJ_EMITENTE, 35); })[1], "04000");
        ASSERT_EQ(CamposDe([](TZURoSATClass& d) {
                      return d.AssociarAssinatura(std::string(CNPJ_SH) + CNPJ_EMITENTE, SIGN_AC);
                  })[1],
                  "13000");
    }

    std::vector<std::string> Vender(const std::string& xml = VendaTresItens())
    {
        return CamposDe([&](TZURoSATClass& d) { return d.EnviarDadosVenda(xml); });
    }

    // One scripted fault for the device's next matching call.
    void Falha(const std::string& linha) { GravarTexto(FEstado / "controle.txt", linha + "\n", true); }

    std::filesystem::path FPasta, FEstado;
    TDonoTeste FDono;
    std::unique_ptr<TZURoSATClass> FDriver;
};
