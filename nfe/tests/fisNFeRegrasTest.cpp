// The local rejection rules: the test documents pass; one row per rule with the smallest change to a
// clean document that breaks it and the exact lines the check gives; the composed texts of one
// document and of the list; "now" in the state's zone; nfe-check rules.

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fisNFeW.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"
#include "nfeTestDocs.h"

using namespace nfe;
using nfe::testdocs::THostTeste;

namespace
{

// Monday 16 March 2026, 10:00: the clock of every test and the emission time of the documents.
const TDateTime kAgora = EncodeDateTime(2026, 3, 16, 10, 0, 0);
// TDateTime counts in days, so a minute is 1/1440 of a day. Clock sums here are plain additions:
// kAgora - 6 * kMinuto is 09:54 on the same day, while kAgora - 31 goes back 31 whole days.
constexpr double kMinuto = 1.0 / (24 * 60);
// One second is 1/86400 of a day. It is the step the tests use to land just past a limit: kR +
// kSegundo is 10:05:01, the first whole second after the tolerance ends.
constexpr double kSegundo = 1.0 / (24 * 60 * 60);
// R: "now" plus the five minutes of tolerance.
const TDateTime kR = kAgora + 5 * kMinuto;

// Amounts are given as text with a decimal point, so a row can state a third decimal such as
// "18.005" and test a tolerance without first passing the value through a double.
Money M(const char* texto)
{
    return Money::Parse(texto);
}

// The key the identification makes, as the writer would compute it.
void RefazerChave(TNFe& nfe)
{
    // The key is built from the document's current fields, so this must run after the last change
    // to state, emission date, issuer, model, series, number, emission type or numeric code. A key
    // left over from before such a change would add a key rejection to the expected text.
    const TIde& ide = nfe.Ide;
    // The emission type goes in as the enumerator's position plus one, since the enumeration
    // counts from 0 and the key's digit from 1.
    const std::string chave =
        testdocs::ChaveDeAcesso(ide.cUF, ide.dEmi, nfe.Emit.CNPJCPF, ide.modelo, ide.serie, ide.nNF,
                                static_cast<int>(ide.tpEmis) + 1, ide.cNF);
    // The ID is the key behind the three letters "NFe". Rows that need the bare key, as a
    // reference to another document, cut them off with substr(3).
    nfe.infNFe.ID = "NFe" + chave;
    // The check digit is the last character of the key. It is copied into the identification too,
    // so that both places agree.
    nfe.Ide.cDV = chave.back() - '0';
}

// A GTIN-13 with its check digit.
std::string Gtin13(const std::string& doze)
{
    // Digits are weighted from the right with 3, 1, 3, 1 and so on. For "140001000001" the sum is
    // 1*3 + 1*3 + 4*3 + 1*1 = 19, so the check digit is 10 - 9 = 1 and the result is
    // 1400010000011.
    int soma = 0;
    for (size_t i = 0; i < doze.size(); ++i)
        soma += (doze[doze.size() - 1 - i] - '0') * (i % 2 == 0 ? 3 : 1);
    // The outer remainder turns a 10 into 0 when the sum is already a multiple of ten; without it
    // the character after '9' would be appended.
    return doze + static_cast<char>('0' + (10 - soma % 10) % 10);
}

// The NFC-e reduced to one untaxed item of 45,00, paid 50,00 in cash.
void UmItemDe45(TNFe& nfe, const char* troco)
{
    // The old items go first, because the totals set below describe one item only. The helper
    // leaves the payment as the one thing that can be wrong: 50,00 less the change must give
    // 45,00, so a troco of "5.00" balances, while "0" and "4.00" do not.
    nfe.Det.Clear();
    TDetCollectionItem& det = *nfe.Det.New();
    det.Prod.nItem = 1;
    // Both GTIN fields get the same number with a right check digit (weighted sum 67, digit 3).
    // Filling only one of them would bring in 885 or 886.
    det.Prod.cEAN = det.Prod.cEANTrib = "7890010000083";
    det.Prod.NCM = "49021000";
    det.Prod.CFOP = "5102";
    det.Prod.uCom = det.Prod.uTrib = "UN";
    det.Prod.vProd = M("45.00");
    // CST 40 goes with an item that has no ICMS base and no tax, which lets the ICMS totals stay
    // at zero.
    det.Imposto.ICMS.CST = TfisCSTIcms::cst40;
    // A fresh total group drops the base, ICMS, PIS and COFINS sums of the items just removed. If
    // they stayed, rules such as 531, 532, 602 and 603 would fire beside the payment rule under
    // test.
    nfe.Total.ICMSTot = TICMSTot();
    nfe.Total.ICMSTot.vProd = nfe.Total.ICMSTot.vNF = M("45.00");
    // The payments of the base document are replaced as well, so that the 50,00 below is the whole
    // amount paid.
    nfe.pag.Clear();
    nfe.pag.New()->vPag = M("50.00");
    nfe.pag.vTroco = M(troco);
}

// The issuer moved to Rio de Janeiro, with a registration and cities of that state.
void EmitenteRJ(TNFe& nfe, TNFeHostConfiguracoes& conf)
{
    // State, city, registration and state code have to move together, on the document and on the
    // host. Changing only some of them would trip 209, 226, 271 or 273 and hide what the row wants
    // to show.
    nfe.Emit.EnderEmit.UF = "RJ";
    // The city code 3304557 begins with 33, the state code set below, and serves as both the
    // issuer's city and the city of the taxable event.
    nfe.Emit.EnderEmit.cMun = nfe.Ide.cMunFG = 3304557;
    nfe.Emit.IE = "12345674";
    // The state code is part of the access key, so the key must be rebuilt after this call;
    // Verificar does so once the row's change has run.
    nfe.Ide.cUF = conf.WebServices.UFCodigo = 33;
    conf.WebServices.UF = "RJ";
}

// Puts the document in a complete contingency: type, justification and an entry time of 09:30,
// half an hour before the test clock. With all three set, 557, 558 and 569 stay quiet. Rows that
// need a bad entry time must overwrite dhCont after this call, not before.
void Contingencia(TNFe& nfe, TfisTipoEmissao tpEmis)
{
    nfe.Ide.tpEmis = tpEmis;
    nfe.Ide.xJust = "SEM CONEXAO COM A SEFAZ DESDE AS NOVE HORAS";
    nfe.Ide.dhCont = kAgora - 30 * kMinuto;
}

// The message comes in ending with "[nItem: ", and the number and bracket are added here, giving
// "[nItem: 3]" for 3. The number counts from 1, while Det.Items() counts from 0, so a row that
// changes Items(2) expects item 3.
std::string Item(const std::string& mensagem, int nItem)
{
    return mensagem + std::to_string(nItem) + "]";
}

// Picks the clean document a row starts from. Documento maps NFCe to the normal-regime consumer
// note and NFe to the model 55 note.
enum class Base { NFCe, NFe };

// One row of a rule table: start from the base, apply the change, compare the whole text. Since
// the entire text is compared, a row also proves that no other rule fired.
struct Caso {
    // Shown through SCOPED_TRACE when an expectation fails; it is the only thing that tells which
    // row of a long table broke.
    const char* nome;
    Base base;
    // Gets the document and the host settings, because some rules compare the two. Rows that need
    // only the document take the second parameter as auto& without a name.
    std::function<void(TNFe&, TNFeHostConfiguracoes&)> mudar;
    // The expected lines in the order the check reports them, without line ends. An empty list
    // means the document must pass.
    std::vector<std::string> linhas;
    // Rows about the key itself keep the key the change left behind.
    bool refazerChave = true;
};

// Each test gets its own host and list of notes, and a clock that stands still, so results do not
// depend on the day the tests run.
class Regras : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The rules compare dates with "now". With the clock fixed at the emission time, a
        // document is neither late nor in the future until a row makes it so.
        SetDateTimeClock([] { return kAgora; });
    }
    // Takes the fixed clock away again, so it does not leak into tests outside this fixture. This
    // also covers the test that installs a clock of its own.
    void TearDown() override { SetDateTimeClock(nullptr); }

    // A clean document of the base on a host whose settings match it.
    NotaFiscal& Documento(Base base)
    {
        // The note lives in the list and the caller works on a reference to it. Repeated calls add
        // further notes, which the list test relies on; Verificar clears the list between rows
        // instead.
        NotaFiscal& nota = notas.Add();
        (base == Base::NFCe ? testdocs::NFCeRegimeNormal : testdocs::NFeModelo55)(nota.NFe);
        // The host takes over the document's environment. If the two differed, 252 would appear in
        // the text of each row built on this document.
        host.Conf.WebServices.Ambiente = nota.NFe.Ide.tpAmb;
        return nota;
    }

    // Builds the text a note must report: a heading with the note's number, then each line closed
    // by CR LF. With no lines the result is empty, without the heading, because a passing note
    // reports nothing.
    static std::string Texto(int nNF, const std::vector<std::string>& linhas)
    {
        if (linhas.empty())
            return {};
        // The number is that of the changed document. The row that sets it to 203 therefore
        // expects 203 in the heading, although its key still holds the old one.
        std::string texto = "Erro(s) nas Regras de negócios da nota: " + std::to_string(nNF) + "\r\n";
        for (const std::string& linha : linhas)
            texto += linha + "\r\n";
        return texto;
    }

    // Runs a table row by row, each from a clean start. The order inside the loop matters:
    // settings and list are reset, the document is built, the row changes it, the key is rebuilt,
    // and only then is the note checked.
    void Verificar(const std::vector<Caso>& casos)
    {
        for (const Caso& caso : casos) {
            // Names the row in failure output. The checks below are EXPECT and not ASSERT, so one
            // bad row does not keep the later ones from running.
            SCOPED_TRACE(caso.nome);
            // A row may change the host, such as its state code or form of emission. Without fresh
            // settings that change would carry over into the rows after it.
            host.Conf = TNFeHostConfiguracoes();
            notas.Clear();
            NotaFiscal& nota = Documento(caso.base);
            // Must come before the key is rebuilt, so that a changed date, number or issuer is
            // already in the key and 502 does not fire next to the rule under test.
            caso.mudar(nota.NFe, host.Conf);
            if (caso.refazerChave)
                RefazerChave(nota.NFe);
            // The return value and the text are checked apart: a note that passes must return true
            // and also leave an empty text.
            EXPECT_EQ(nota.ValidarRegrasdeNegocios(), caso.linhas.empty());
            EXPECT_EQ(nota.ErroRegrasdeNegocios(), Texto(nota.NFe.Ide.nNF, caso.linhas));
        }
    }

    // Declared before the list, which is given its address. Members are built in this order and
    // destroyed in reverse, so the host outlives the list.
    THostTeste host;
    TNotasFiscais notas{&host};
};

// The baseline for the tables below: they are meaningful only if the unchanged documents report
// nothing at the test clock.
TEST_F(Regras, TestDocumentsPassAtTheirEmissionTime)
{
    // The builders share one signature, which lets the braced list be deduced as function
    // pointers. The notes pile up in the list, but each is checked on its own. No key is rebuilt
    // here, so the keys the builders made are tested as well.
    for (auto montar : {testdocs::NFCeSimplesNacional, testdocs::NFCeRegimeNormal, testdocs::NFeModelo55,
                        testdocs::NFCe50Itens, testdocs::NFeCompleta}) {
        NotaFiscal& nota = notas.Add();
        montar(nota.NFe);
        // The environment is set per document, just before its check, because one host serves all
        // five notes.
        host.Conf.WebServices.Ambiente = nota.NFe.Ide.tpAmb;
        // The note's own text is printed on failure and names the rule that wrongly fired.
        EXPECT_TRUE(nota.ValidarRegrasdeNegocios()) << nota.ErroRegrasdeNegocios();
        EXPECT_EQ(nota.ErroRegrasdeNegocios(), "");
    }
}

// These rows use either base, as the rules do not depend on the model. Where two lines are
// expected, one change breaks two rules: clearing the issuer's registration gives 229 for its
// absence and 209 for its form. The 207 row still expects 253 although its key was rebuilt, since
// the new key is built around the bad CNPJ.
TEST_F(Regras, DocumentRulesOfEveryModel)
{
    using te = TfisTipoEmissao;
    // City codes are picked to break one thing at a time: 3550309 is 3550308 with a wrong last
    // digit, while 3304557 is well formed but belongs to state 33. Moving only the issuer's city
    // there brings 226 as well as 273, so the authorising-state rule reacts to that code; moving
    // only the taxable event's city gives 271 alone. The 502 and 253 rows keep their damaged key,
    // since rebuilding it would undo the damage.
    Verificar({
        {"701 layout 3.00",
         Base::NFCe,
         [](TNFe& n, auto&) { n.infNFe.SetVersao(3.0); },
         {"701-Rejeição: Versão inválida"}},
        {"502 number changed after the key",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.nNF = 203; },
         {"502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos "
          "correspondentes"},
         false},
        {"897 forbidden numeric code",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.cNF = 12345678; },
         {"897-Rejeição: Código numérico em formato inválido "}},
        {"897 numeric code equal to the number",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.cNF = 202; },
         {"897-Rejeição: Código numérico em formato inválido "}},
        {"226 other authorising state",
         Base::NFCe,
         [](TNFe&, TNFeHostConfiguracoes& c) { c.WebServices.UFCodigo = 33; },
         {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora"}},
        {"703 passes at R",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.dEmi = EncodeDateTime(2026, 3, 16, 10, 5, 0); },
         {}},
        {"703 one second after R",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.dEmi = kR + kSegundo; },
         {"703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"}},
        {"228 31 days late",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.dEmi = kAgora - 31; },
         {"228-Rejeição: Data de Emissão muito atrasada"}},
        {"253 check digit",
         Base::NFCe,
         [](TNFe& n, auto&) { n.infNFe.ID.back() = n.infNFe.ID.back() == '0' ? '1' : '0'; },
         {"253-Rejeição: Digito Verificador da chave de acesso composta inválida"},
         false},
        {"270 city of the taxable event",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.cMunFG = 3550309; },
         {"270-Rejeição: Código Município do Fato Gerador: dígito inválido"}},
        {"271 city of another state",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.cMunFG = 3304557; },
         {"271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente"}},
        {"570 SVC emission outside contingency",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.tpEmis = te::teSVCAN; },
         {"570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"}},
        {"571 normal emission in SCAN",
         Base::NFe,
         [](TNFe&, TNFeHostConfiguracoes& c) { c.Geral.FormaEmissao = te::teSCAN; },
         {"571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN"}},
        {"713 normal emission in SVC",
         Base::NFe,
         [](TNFe&, TNFeHostConfiguracoes& c) { c.Geral.FormaEmissao = te::teSVCRS; },
         {"713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"}},
        {"252 environment",
         Base::NFCe,
         [](TNFe&, TNFeHostConfiguracoes& c) { c.WebServices.Ambiente = TfisTipoAmbiente::taProducao; },
         {"252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e "
          "difere "
          "do ambiente do Web Service)"}},
        {"370 authority-issued note in contingency",
         Base::NFe,
         [](TNFe& n, auto&) {
             // Rule 370 needs both halves: a note issued by the authority and an emission type
             // that is not normal.
             n.Ide.procEmi = TfisProcessoEmissao::peAvulsaFisco;
             // The helper supplies the justification as well; setting only the type would add 557,
             // as the row on a missing justification shows.
             Contingencia(n, te::teContingencia);
         },
         {"370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido"}},
        {"556 justification in normal emission",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.xJust = "X"; },
         {"556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal"}},
        {"557 contingency without justification",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.tpEmis = te::teContingencia; },
         {"557-A Justificativa de entrada em contingência deve ser informada"}},
        {"558 contingency entered after R",
         Base::NFe,
         [](TNFe& n, auto&) {
             // Fills in a valid contingency first, so that the entry time is the only thing wrong
             // after the next line.
             Contingencia(n, te::teContingencia);
             // 10:05:01, one second past the tolerance. It replaces the 09:30 the helper set, so
             // it has to follow the call.
             n.Ide.dhCont = kR + kSegundo;
         },
         {"558-Rejeição: Data de entrada em contingência posterior a data de recebimento"}},
        {"569 contingency entered 31 days ago",
         Base::NFe,
         [](TNFe& n, auto&) {
             Contingencia(n, te::teContingencia);
             // 31 days before 16 March 2026 is 13 February, far enough back for 569. The helper's
             // own entry time, 30 minutes back, passes.
             n.Ide.dhCont = kAgora - 31;
         },
         {"569-Rejeição: Data de entrada em contingência muito atrasada"}},
        {"207 issuer CNPJ (the key holds it too)",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Emit.CNPJCPF = "44555666000180"; },
         {"253-Rejeição: Digito Verificador da chave de acesso composta inválida",
          "207-Rejeição: CNPJ do emitente inválido"}},
        {"272 issuer city",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Emit.EnderEmit.cMun = 3550309; },
         {"272-Rejeição: Código Município do Emitente: dígito inválido"}},
        {"273 issuer city of another state",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Emit.EnderEmit.cMun = 3304557; },
         {"226-Rejeição: Código da UF do Emitente diverge da UF autorizadora",
          "273-Rejeição: Código Município do Emitente: difere da UF do emitente"}},
        {"229 no issuer registration",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Emit.IE.clear(); },
         {"229-Rejeição: IE do emitente não informada", "209-Rejeição: IE do emitente inválida "}},
        {"209 issuer registration",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Emit.IE = "123456785017"; },
         {"209-Rejeição: IE do emitente inválida "}},
        {"208 recipient CNPJ",
         Base::NFe,
         [](TNFe& n, auto&) { n.Dest.CNPJCPF = "77888999000180"; },
         {"208-Rejeição: CNPJ do destinatário inválido"}},
        {"513 pick-up abroad",
         Base::NFe,
         [](TNFe& n, auto&) {
             // A foreign pick-up place must carry the city code 9999999. The code set below is a
             // real Brazilian one, so the pair contradicts itself.
             n.Retirada.UF = "EX";
             n.Retirada.cMun = 3550308;
         },
         {"513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\""}},
        {"pick-up abroad at 9999999 passes",
         Base::NFe,
         [](TNFe& n, auto&) {
             // The counterpart of the row above: the same foreign state with the code the rule
             // asks for, and no line is expected.
             n.Retirada.UF = "EX";
             n.Retirada.cMun = 9999999;
             n.Retirada.xMun = "EXTERIOR";
         },
         {}},
        {"276 pick-up city",
         Base::NFe,
         [](TNFe& n, auto&) {
             // The state matches the first two digits of the code, 35, so 277 stays quiet and only
             // the wrong last digit is left to report.
             n.Retirada.UF = "SP";
             n.Retirada.xMun = "SAO PAULO";
             n.Retirada.cMun = 3550309;
         },
         {"276-Rejeição: Código Município do Local de Retirada: dígito inválido"}},
        {"277 pick-up city of another state",
         Base::NFe,
         [](TNFe& n, auto&) {
             // The reverse of the row above: 3550308 has a right check digit, but its leading 35
             // is not the code of RJ, which is 33.
             n.Retirada.UF = "RJ";
             n.Retirada.xMun = "SAO PAULO";
             n.Retirada.cMun = 3550308;
         },
         {"277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada"}},
        {"515 delivery abroad",
         Base::NFe,
         [](TNFe& n, auto&) {
             // Delivery mirrors pick-up with numbers of its own: 515, 278 and 279 stand where 513,
             // 276 and 277 do. The same three mistakes are repeated on the other address, so a
             // mix-up of the two groups would show.
             n.Entrega.UF = "EX";
             n.Entrega.cMun = 3550308;
         },
         {"515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\""}},
        {"278 delivery city",
         Base::NFe,
         [](TNFe& n, auto&) {
             // State and leading digits agree again, which leaves the check digit as the only
             // fault.
             n.Entrega.UF = "SP";
             n.Entrega.xMun = "SAO PAULO";
             n.Entrega.cMun = 3550309;
         },
         {"278-Rejeição: Código Município do Local de Entrega: dígito inválido"}},
        {"279 delivery city of another state",
         Base::NFe,
         [](TNFe& n, auto&) {
             // A well-formed code of São Paulo under the state RJ, so only the mismatch is
             // reported.
             n.Entrega.UF = "RJ";
             n.Entrega.xMun = "SAO PAULO";
             n.Entrega.cMun = 3550308;
         },
         {"279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega"}},
        {"542 carrier CNPJ",
         Base::NFe,
         [](TNFe& n, auto&) { n.Transp.Transporta.CNPJCPF = "23456789000194"; },
         {"542-Rejeição: CNPJ do Transportador inválido"}},
        {"543 carrier CPF",
         Base::NFe,
         [](TNFe& n, auto&) { n.Transp.Transporta.CNPJCPF = "12345678900"; },
         {"543-Rejeição: CPF do Transportador inválido"}},
        {"559 carrier without state",
         Base::NFe,
         [](TNFe& n, auto&) { n.Transp.Transporta.UF.clear(); },
         {"559-Rejeição: UF do Transportador não informada", "544-Rejeição: IE do Transportador inválida"}},
        {"544 carrier registration",
         Base::NFe,
         [](TNFe& n, auto&) { n.Transp.Transporta.IE = "312345678113"; },
         {"544-Rejeição: IE do Transportador inválida"}},
        {"325 authorised download without a document",
         Base::NFe,
         [](TNFe& n, auto&) { n.autXML.New(); },
         {"325-Rejeição: CPF autorizado para download inválido"}},
        {"323 authorised download CNPJ",
         Base::NFe,
         [](TNFe& n, auto&) { n.autXML.New()->CNPJCPF = "33222111000101"; },
         {"323-Rejeição: CNPJ autorizado para download inválido"}},
    });
}

// Each row puts into a consumer note something that model may not carry, or removes something it
// must have. The DocumentRulesOfTheNFe test holds the counterpart for model 55, where the same
// field can be fine or give a different number.
TEST_F(Regras, DocumentRulesOfTheNFCe)
{
    using te = TfisTipoEmissao;
    // The SCAN and SVC rows set the document and the host to the same form of emission; if only
    // one side changed, 570, 571 or 713 would be the answer. They carry no justification, and 557
    // is not expected for them. Removing the payments gives 865 next to 769, because a sum of zero
    // is also less than the note's total.
    Verificar({
        {"704 six minutes late",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.dEmi = kAgora - 6 * kMinuto; },
         {"704-Rejeição: NFC-e com Data-Hora de emissão atrasada"}},
        {"704 not in off-line emission (SP refuses it)",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // 09:54, as late as in the row above, where 704 fires. In off-line emission the delay
             // is accepted and that line disappears.
             n.Ide.dEmi = kAgora - 6 * kMinuto;
             // The issuer is still in São Paulo, so the off-line emission itself is refused with
             // 712, which is the one line left.
             Contingencia(n, te::teOffLine);
         },
         {"712-Rejeição: NF-e com contingência off-line"}},
        {"705 exit date",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.dSaiEnt = n.Ide.dEmi; },
         {"705-Rejeição: NFC-e com data de entrada/saída"}},
        {"706 entry",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.tpNF = TfisTipoNFe::tnEntrada; },
         {"706-Rejeição: NFC-e para operação de entrada"}},
        {"707 interstate",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.idDest = TfisDestinoOperacao::doInterestadual; },
         {"707-NFC-e para operação interestadual ou com o exterior"}},
        {"709 DANFE format",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.tpImp = TfisTipoImpressao::tiRetrato; },
         {"709-Rejeição: NFC-e com formato de DANFE inválido"}},
        {"712 off-line in SP",
         Base::NFCe,
         [](TNFe& n, auto&) { Contingencia(n, te::teOffLine); },
         {"712-Rejeição: NF-e com contingência off-line"}},
        {"712 off-line in RJ passes",
         Base::NFCe,
         [](TNFe& n, TNFeHostConfiguracoes& c) {
             // Same contingency as in the row above, with only the state changed, so the pass
             // shows that 712 depends on the issuer's state. The host moves along to keep 226 out.
             EmitenteRJ(n, c);
             Contingencia(n, te::teOffLine);
         },
         {}},
        {"782 SCAN",
         Base::NFCe,
         [](TNFe& n, TNFeHostConfiguracoes& c) { n.Ide.tpEmis = c.Geral.FormaEmissao = te::teSCAN; },
         {"782-Rejeição: NFC-e não é autorizada pelo SCAN"}},
        {"783 SVC",
         Base::NFCe,
         [](TNFe& n, TNFeHostConfiguracoes& c) { n.Ide.tpEmis = c.Geral.FormaEmissao = te::teSVCAN; },
         {"783-Rejeição: NFC-e não é autorizada pela SVC"}},
        {"715 purpose",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.finNFe = TfisFinalidadeNFe::fnComplementar; },
         {"715-Rejeição: Rejeição: NFC-e com finalidade inválida"}},
        {"716 not a final consumer",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.indFinal = TfisConsumidorFinal::cfNao; },
         {"716-Rejeição: NFC-e em operação não destinada a consumidor final"}},
        {"717 internet sale",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.indPres = TfisPresencaComprador::pcInternet; },
         {"717-Rejeição: NFC-e em operação não presencial"}},
        {"785 never fires: home delivery gets only its own rules",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.indPres = TfisPresencaComprador::pcEntregaDomicilio; },
         {"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário",
          "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"}},
        {"708 reference",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Ide.NFref.New()->refNFe = n.infNFe.ID.substr(3); },
         {"708-Rejeição: NFC-e não pode referenciar documento fiscal"}},
        {"718 substitute's registration",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Emit.IEST = "123456785016"; },
         {"718-Rejeição: NFC-e não deve informar IE de Substituto Tributário"}},
        {"787 home delivery without address",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // Home delivery asks for two things, an address and a carrier. This row gives the
             // carrier only, to isolate 787; the 786 row does the reverse.
             n.Ide.indPres = TfisPresencaComprador::pcEntregaDomicilio;
             // A CNPJ with right check digits; the same number ending in 194 is the one the
             // carrier row of the first table expects to be refused.
             n.Transp.Transporta.CNPJCPF = "23456789000195";
             n.Transp.Transporta.xNome = "TRANSPORTES RAPIDOS LTDA";
         },
         {"787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário"}},
        {"789 contributor",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Dest.indIEDest = TfisindIEDest::inContribuinte; },
         {"789-Rejeição: NFC-e para destinatário contribuinte de ICMS"}},
        {"729 recipient registration",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Dest.IE = "123456785016"; },
         {"729-Rejeição: NFC-e com informação da IE do destinatário"}},
        {"730 Suframa",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Dest.ISUF = "123456789"; },
         {"730-Rejeição: NFC-e com Inscrição Suframa"}},
        {"753 freight",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Transp.modFrete = TfisModalidadeFrete::mfContaEmitente; },
         {"753-Rejeição: NFC-e com Frete"}},
        {"754 carrier",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Transp.Transporta.xNome = "TRANSPORTES"; },
         {"754-Rejeição: NFC-e com dados do Transportador"}},
        {"786 home delivery without carrier",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // Home delivery again, this time with an address and no carrier.
             n.Ide.indPres = TfisPresencaComprador::pcEntregaDomicilio;
             // The street alone is enough for 787 to be content, which leaves 786 by itself.
             n.Entrega.xLgr = "RUA DAS ACACIAS";
         },
         {"786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador"}},
        {"755 transport withholding",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Transp.retTransp.vServ = M("10"); },
         {"755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte"}},
        {"756 vehicle",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Transp.veicTransp.placa = "ABC1D23"; },
         {"756-Rejeição: NFC-e com dados do veículo de Transporte"}},
        {"757 trailer",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Transp.Reboque.New(); },
         {"757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte"}},
        {"758 wagon",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Transp.vagao = "V1"; },
         {"758-Rejeição: NFC-e com dados do Vagão de Transporte"}},
        {"759 barge",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Transp.balsa = "B1"; },
         {"759-Rejeição: NFC-e com dados da Balsa de Transporte"}},
        {"760 invoice",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Cobr.Fat.nFat = "1"; },
         {"760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"}},
        {"769 no payment",
         Base::NFCe,
         [](TNFe& n, auto&) { n.pag.Clear(); },
         {"769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento",
          "865-Rejeição: Total dos pagamentos menor que o total da nota"}},
        {"762 purchase",
         Base::NFCe,
         [](TNFe& n, auto&) { n.compra.xPed = "P1"; },
         {"762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)"}},
        {"763 sugar cane",
         Base::NFCe,
         [](TNFe& n, auto&) { n.cana.safra = "2025/2026"; },
         {"763-Rejeição: NFC-e com dados de aquisição de Cana"}},
    });
}

// The base is an internal sale to a contributor, with two payments, a vehicle, an invoice and at
// least three instalments. Many rows have to undo part of that: an interstate operation, for one,
// clashes with the vehicle and gives 868 unless the vehicle is cleared too.
TEST_F(Regras, DocumentRulesOfTheNFe)
{
    // Turns the note into a complementary one and hands back its first, still empty reference, so
    // that 254 is already satisfied and the row can fill in what it wants to break.
    const auto complementar = [](TNFe& n) {
        n.Ide.finNFe = TfisFinalidadeNFe::fnComplementar;
        // The pointer refers to the entry inside the document's list, so what a row writes through
        // it ends up in the note.
        return n.Ide.NFref.New();
    };
    // An exit 31 days back is also before the issue, so 505 brings 506; one hour back gives 506
    // alone. A return note gets 871 once per payment, hence twice. The instalment due on 16 March
    // has no time of day, while the note is issued at 10:00, and it still passes: due dates are
    // compared by day. Due on the 15th, the first instalment reports both 894 and 867.
    Verificar({
        {"504 exit 31 days ahead",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.dSaiEnt = kAgora + 31; },
         {"504-Rejeição: Data de Entrada/Saída posterior ao permitido"}},
        {"505 exit 31 days ago",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.dSaiEnt = kAgora - 31; },
         {"505-Rejeição: Data de Entrada/Saída anterior ao permitido",
          "506-Rejeição: Data de Saída menor que a Data de Emissão"}},
        {"506 exit before issue",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.dSaiEnt = n.Ide.dEmi - 60 * kMinuto; },
         {"506-Rejeição: Data de Saída menor que a Data de Emissão"}},
        {"710 DANFE format",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.tpImp = TfisTipoImpressao::tiNFCe; },
         {"710-Rejeição: NF-e com formato de DANFE inválido"}},
        {"711 off-line",
         Base::NFe,
         [](TNFe& n, auto&) { Contingencia(n, TfisTipoEmissao::teOffLine); },
         {"711-Rejeição: NF-e com contingência off-line"}},
        {"254 complementary without reference",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.finNFe = TfisFinalidadeNFe::fnComplementar; },
         {"254-Rejeição: NF-e complementar não possui NF referenciada"}},
        {"255 complementary with two references",
         Base::NFe,
         [=](TNFe& n, auto&) {
             // Adds the first reference, which would be fine alone; the next line makes it two,
             // and only the count is wrong.
             complementar(n);
             n.Ide.NFref.New();
         },
         {"255-Rejeição: NF-e complementar possui mais de uma NF referenciada"}},
        {"269 once for both issuers differing",
         Base::NFe,
         [=](TNFe& n, auto&) {
             // One reference gets both kinds of issuer, a CNPJ and a producer's CPF, and neither
             // is this note's issuer. The rule must report the reference once and not once for
             // each field.
             TNFrefCollectionItem* ref = complementar(n);
             ref->RefNF.CNPJ = "11222333000181";
             ref->RefNFP.CNPJCPF = "12345678909";
         },
         {"269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada"}},
        {"678 reference of another state",
         Base::NFe,
         [=](TNFe& n, auto&) {
             // The issuer fields stay empty here and 269 is not expected, so a reference without
             // an issuer does not count as a different one.
             TNFrefCollectionItem* ref = complementar(n);
             ref->RefNF.nNF = 1;
             // State 33 against an issuer in São Paulo, state 35.
             ref->RefNF.cUF = 33;
         },
         {"678-Rejeição: NF referenciada com UF diferente da NF-e complementar"}},
        {"321 return without reference (and its two payments)",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.finNFe = TfisFinalidadeNFe::fnDevolucao; },
         {"321-Rejeição: NF-e devolução não possui NF referenciada",
          "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
          "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"}},
        {"794 home delivery",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.indPres = TfisPresencaComprador::pcEntregaDomicilio; },
         {"794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio"}},
        {"237 recipient CPF",
         Base::NFe,
         [](TNFe& n, auto&) { n.Dest.CNPJCPF = "12345678900"; },
         {"237-Rejeição: CPF do destinatário inválido"}},
        {"721 interstate without document",
         Base::NFe,
         [](TNFe& n, auto&) {
             // The vehicle of the base document is left in place, which is why 868 is expected in
             // addition to 721.
             n.Ide.idDest = TfisDestinoOperacao::doInterestadual;
             n.Dest.CNPJCPF.clear();
         },
         {"721-Rejeição: Operação interestadual deve informar CNPJ ou CPF",
          "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"}},
        {"723 foreign id inside the state",
         Base::NFe,
         [](TNFe& n, auto&) { n.Dest.idEstrangeiro = "DE811234567"; },
         {"723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final"}},
        {"724 recipient name",
         Base::NFe,
         [](TNFe& n, auto&) { n.Dest.xNome = " "; },
         {"724-Rejeição: NF-e sem o nome do destinatário"}},
        {"726 recipient address",
         Base::NFe,
         [](TNFe& n, auto&) { n.Dest.EnderDest.xLgr.clear(); },
         {"726-Rejeição: NF-e sem a informação de endereço do destinatário"}},
        {"509 recipient abroad with a Brazilian city",
         Base::NFe,
         [](TNFe& n, auto&) { n.Dest.EnderDest.UF = "EX"; },
         {"509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior",
          "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"}},
        {"727 export to a state",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.idDest = TfisDestinoOperacao::doExterior; },
         {"727-Rejeição: Operação com Exterior e UF diferente de EX",
          "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"}},
        {"771 interstate abroad",
         Base::NFe,
         [](TNFe& n, auto&) {
             // Everything that would add a line of its own is put right first: the foreign city
             // code keeps 509 away, and the emptied vehicle keeps 868 away.
             n.Ide.idDest = TfisDestinoOperacao::doInterestadual;
             n.Dest.EnderDest.UF = "EX";
             n.Dest.EnderDest.cMun = 9999999;
             n.Transp.veicTransp = TveicTransp();
         },
         {"771-Rejeição: Operação Interestadual e UF de destino com EX"}},
        {"773 internal to another state",
         Base::NFe,
         [](TNFe& n, auto&) {
             // City and state move to Rio together, so the address agrees with itself and only the
             // internal operation contradicts it.
             n.Dest.EnderDest.UF = "RJ";
             n.Dest.EnderDest.cMun = 3304557;
         },
         {"773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial"}},
        {"790 export to a contributor",
         Base::NFe,
         [](TNFe& n, auto&) {
             // With a foreign state and the code 9999999, both 727 and 509 are content. What
             // remains is the recipient's status as a contributor, which the 727 row meets as
             // well.
             n.Ide.idDest = TfisDestinoOperacao::doExterior;
             n.Dest.EnderDest.UF = "EX";
             n.Dest.EnderDest.cMun = 9999999;
         },
         {"790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS"}},
        {"768 payments before layout 4.00",
         Base::NFe,
         [](TNFe& n, auto&) { n.infNFe.SetVersao(3.10); },
         {"768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento"}},
        {"769 no payment",
         Base::NFe,
         [](TNFe& n, auto&) { n.pag.Clear(); },
         {"769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento"}},
        {"864 presence outside the shop",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.indPres = TfisPresencaComprador::pcPresencialForaEstabelecimento; },
         {"864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada "
          "NF "
          "referenciada"}},
        {"868 interstate with vehicle",
         Base::NFe,
         [](TNFe& n, auto&) { n.Ide.idDest = TfisDestinoOperacao::doInterestadual; },
         {"868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados"}},
        {"895 invoice discount",
         Base::NFe,
         [](TNFe& n, auto&) { n.Cobr.Fat.vDesc = n.Cobr.Fat.vOrig + M("1"); },
         {"895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura",
          "896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"}},
        {"896 net invoice",
         Base::NFe,
         [](TNFe& n, auto&) { n.Cobr.Fat.vLiq = M("3000.00"); },
         {"896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto"}},
        {"857 instalment number",
         Base::NFe,
         [](TNFe& n, auto&) { n.Cobr.Dup.Items(1)->nDup.clear(); },
         {"857-Rejeição: Número da parcela inválido ou não informado"}},
        {"894 and 867 first instalment before the issue",
         Base::NFe,
         [](TNFe& n, auto&) { n.Cobr.Dup.Items(0)->dVenc = EncodeDateTime(2026, 3, 15); },
         {"894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão",
          "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da "
          "parcela "
          "anterior"}},
        {"instalment due on the day of issue passes",
         Base::NFe,
         [](TNFe& n, auto&) { n.Cobr.Dup.Items(0)->dVenc = EncodeDateTime(2026, 3, 16); },
         {}},
        {"867 second instalment before the first",
         Base::NFe,
         [](TNFe& n, auto&) { n.Cobr.Dup.Items(1)->dVenc = n.Cobr.Dup.Items(0)->dVenc - 1; },
         {"867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da "
          "parcela "
          "anterior"}},
        {"872 instalments short of the invoice",
         Base::NFe,
         [](TNFe& n, auto&) { n.Cobr.Dup.Items(2)->vDup = M("1000"); },
         {"872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura"}},
    });
}

// Item rules add the item's number to their line. Rows change the item at index 0 unless they need
// another: the second item of the NF-e is the fuel, so the LPG rows expect number 2.
TEST_F(Regras, ItemRules)
{
    // Makes the NF-e's fuel item an LPG item and sets the fields that 854, 855 and 856 look at:
    // unit, LPG share in percent and departure value. "kg" or "KG", "100" and a departure value
    // above zero satisfy all three, so each row spoils just one.
    const auto glp = [](TNFe& n, const char* uTrib, const char* pGLP, const char* vPart) {
        TProd& p = n.Det.Items(1)->Prod;
        // This product code is what makes the item count as LPG. The 461 row sets a share without
        // changing the code and is refused for having LPG data on another fuel.
        p.comb.cProdANP = 210203001;
        p.uTrib = uTrib;
        p.comb.pGLP = M(pGLP);
        p.comb.vPart = M(vPart);
    };
    // Item 1 of the NFC-e: base 31,80 at 18%; item 1 of the NF-e: base 2899,00 at 18% with tax substitution.
    const auto icms100 = [](TNFe& n, const char* vICMS) {
        // Gives the first item a base of 100, so the expected tax at 18% is a round 18,00 and the
        // distance from it can be read off the argument: "18.005" is 0.005 away and passes,
        // "18.02" is 0.02 away and fails.
        TICMS& icms = n.Det.Items(0)->Imposto.ICMS;
        // The totals move by the difference between new and old value, for the NFC-e's base 100 -
        // 31,80 = 68,20. This must happen before the item is overwritten, or the difference would
        // be zero and 531 and 532 would fire.
        n.Total.ICMSTot.vBC += M("100") - icms.vBC;
        n.Total.ICMSTot.vICMS += M(vICMS) - icms.vICMS;
        icms.vBC = M("100");
        icms.vICMS = M(vICMS);
    };
    // A number with a right check digit but a prefix the rule does not accept. It separates 882
    // and 884 from the digit rules 611 and 612; a wrong digit, as in 7890010000068 where 9 would
    // be right, reports both.
    const std::string outroPrefixo = Gtin13("140001000001");
    // An item left out of the total keeps its amounts in the note's totals, so the 774 row expects
    // the sum rules to fail too. CFOP 3102 breaks two rules at once: it is not allowed in an NFC-e
    // and it marks an import. An empty cEAN gives 889 on top of 886, while "SEM GTIN" gives only
    // 886.
    Verificar({
        {"777 short NCM",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(2)->Prod.NCM = "0803"; },
         {Item("777-Rejeição: Obrigatória a informação do NCM completo [nItem: ", 3)}},
        {"NCM 00 is a service: no 777, its PIS and COFINS go to the service totals",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // Turning a product into a service means moving its amounts as well: product value,
             // PIS and COFINS leave the ICMS totals and enter the ISSQN ones. vNF is not touched,
             // because what leaves vProd comes back as vServ.
             TDetCollectionItem& det = *n.Det.Items(3);
             det.Prod.NCM = "00";
             // Without these subtractions the ICMS totals would still include the service, and
             // 564, 602 and 603 would report the difference.
             n.Total.ICMSTot.vProd -= det.Prod.vProd;
             n.Total.ICMSTot.vPIS -= det.Imposto.PIS.vPIS;
             n.Total.ICMSTot.vCOFINS -= det.Imposto.COFINS.vCOFINS;
             n.Total.ISSQNtot.vPIS = det.Imposto.PIS.vPIS;
             n.Total.ISSQNtot.vCOFINS = det.Imposto.COFINS.vCOFINS;
             // The service value has to be entered here, or the note's total would exceed the sum
             // of its parts by this item.
             n.Total.ISSQNtot.vServ = det.Prod.vProd;
         },
         {}},
        {"725 CFOP 5102 passes", Base::NFCe, [](TNFe& n, auto&) { n.Det.Items(4)->Prod.CFOP = "5102"; }, {}},
        {"725 CFOP 5949",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.CFOP = "5949"; },
         {Item("725-Rejeição: NFC-e com CFOP inválido [nItem: ", 1)}},
        {"725 empty CFOP",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.CFOP.clear(); },
         {Item("725-Rejeição: NFC-e com CFOP inválido [nItem: ", 1)}},
        {"725 part of a CFOP",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.CFOP = "510"; },
         {Item("725-Rejeição: NFC-e com CFOP inválido [nItem: ", 1)}},
        {"774 item outside the total counts in no sum",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.IndTot = TfisIndicadorTotal::itNaoSomaTotalNFe; },
         {Item("774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ", 1),
          "531-Rejeição: Total da BC ICMS difere do somatório dos itens",
          "532-Rejeição: Total do ICMS difere do somatório dos itens",
          "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens",
          "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS",
          "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS",
          "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
        {"736 vehicle",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.veicProd.chassi = "9BWZZZ377VT004251"; },
         {Item("736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ", 1)}},
        {"737 medicine",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.med.New(); },
         {Item("737-Rejeição: NFC-e com grupo de Medicamentos [nItem: ", 1)}},
        {"738 weapon",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.arma.New(); },
         {Item("738-Rejeição: NFC-e com grupo de Armamentos [nItem: ", 1)}},
        {"348 RECOPI",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.nRECOPI = "20240101123456789012"; },
         {Item("348-Rejeição: NFC-e com grupo RECOPI [nItem: ", 1)}},
        {"766 CST 50",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Imposto.ICMS.CST = TfisCSTIcms::cst50; },
         {Item("766-Rejeição: NFC-e com CST 50-Suspensão [nItem: ", 1)}},
        {"740 CST 51",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Imposto.ICMS.CST = TfisCSTIcms::cst51; },
         {Item("740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ", 1)}},
        {"741 shared ICMS",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Imposto.ICMS.CST = TfisCSTIcms::cstPart10; },
         {Item("741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ", 1)}},
        {"742 IPI",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Imposto.IPI.cEnq = "999"; },
         {Item("742-Rejeição: NFC-e com grupo do IPI [nItem: ", 1)}},
        {"743 import tax",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Imposto.II.vIOF = M("1"); },
         {Item("743-Rejeição: NFC-e com grupo do II [nItem: ", 1)}},
        {"743 import CFOP",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.CFOP = "3102"; },
         {Item("725-Rejeição: NFC-e com CFOP inválido [nItem: ", 1),
          Item("743-Rejeição: NFC-e com grupo do II [nItem: ", 1)}},
        {"746 PIS-ST",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Imposto.PISST.vPIS = M("1"); },
         {Item("746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ", 1)}},
        {"749 COFINS-ST",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Imposto.COFINSST.vCOFINS = M("1"); },
         {Item("749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ", 1)}},
        {"856 LPG without departure value; 854 passes 'kg'",
         Base::NFe,
         [=](TNFe& n, auto&) { glp(n, "kg", "100", "0"); },
         {Item("856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: ", 2)}},
        {"528 passes 0.005 away", Base::NFCe, [=](TNFe& n, auto&) { icms100(n, "18.005"); }, {}},
        {"528 fails 0.02 away",
         Base::NFCe,
         [=](TNFe& n, auto&) { icms100(n, "18.02"); },
         {Item("528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ", 1)}},
        {"625 Suframa relief without registration",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // Only the reason for the relief is set. The consumer note has no Suframa
             // registration, and that absence is what 625 reports.
             n.Det.Items(0)->Imposto.ICMS.motDesICMS = TfisMotivoDesoneracaoICMS::mdiSuframa;
         },
         {Item("625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ",
               1)}},
        {"530 ISSQN without municipal registration",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Imposto.ISSQN.cMunFG = 3550308; },
         {Item("530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ",
               1)}},
        {"287 ISSQN city",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // The municipal registration satisfies 530, which would otherwise be reported for an
             // item with ISSQN data. That leaves the wrong digit of the city code for 287.
             n.Emit.IM = "12345";
             n.Det.Items(0)->Imposto.ISSQN.cMunFG = 3550309;
         },
         {Item("287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ", 1)}},
        {"611 GTIN check digit",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.cEAN = "7890010000068"; },
         {Item("611-Rejeição: GTIN (cEAN) inválido [nItem: ", 1),
          Item("882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ", 1)}},
        {"882 GTIN prefix",
         Base::NFCe,
         [=](TNFe& n, auto&) { n.Det.Items(0)->Prod.cEAN = outroPrefixo; },
         {Item("882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ", 1)}},
        {"885 no taxable GTIN",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.cEANTrib = "SEM GTIN"; },
         {Item("885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ", 1)}},
        {"612 taxable GTIN check digit",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.cEANTrib = "7890010000068"; },
         {Item("612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ", 1),
          Item("884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ", 1)}},
        {"884 taxable GTIN prefix",
         Base::NFCe,
         [=](TNFe& n, auto&) { n.Det.Items(0)->Prod.cEANTrib = outroPrefixo; },
         {Item("884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ", 1)}},
        {"886 taxable GTIN only",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.cEAN = "SEM GTIN"; },
         {Item("886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ", 1)}},
        {"889 no GTIN",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.cEAN.clear(); },
         {Item("886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ", 1),
          Item("889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ", 1)}},
        {"879 scale not relevant without maker",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.indEscala = TfisIndEscala::ieNaoRelevante; },
         {Item("879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do "
               "Fabricante "
               "[nItem: ",
               1)}},
        {"489 maker's CNPJ",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.CNPJFab = "11111111111111"; },
         {Item("489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ", 1)}},
        {"854 LPG in litres",
         Base::NFe,
         [=](TNFe& n, auto&) { glp(n, "L", "100", "10"); },
         {Item("854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ",
               2)}},
        {"877 made after the issue",
         Base::NFe,
         [](TNFe& n, auto&) {
             // A tracing entry made one day after the issue. The expiry lies 100 days ahead, well
             // after the making date, so 870 has nothing to report.
             TRastroCollectionItem& r = *n.Det.Items(0)->Prod.rastro.New();
             r.dFab = n.Ide.dEmi + 1;
             r.dVal = n.Ide.dEmi + 100;
         },
         {Item("877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ", 1)}},
        {"870 expiry before making",
         Base::NFe,
         [](TNFe& n, auto&) {
             // Made ten days before the issue, which suits 877, but expired ten days before it was
             // made.
             TRastroCollectionItem& r = *n.Det.Items(0)->Prod.rastro.New();
             r.dFab = n.Ide.dEmi - 10;
             r.dVal = n.Ide.dEmi - 20;
         },
         {Item("870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ", 1)}},
        {"873 medicine without tracing",
         Base::NFe,
         [](TNFe& n, auto&) { n.Det.Items(0)->Prod.med.New()->cProdANVISA = "1234567890123"; },
         {Item(
             "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ",
             1)}},
        {"873 not for a CFOP of the exempt list",
         Base::NFe,
         [](TNFe& n, auto&) {
             // The same medicine without tracing as in the row above, where 873 fires.
             n.Det.Items(0)->Prod.med.New()->cProdANVISA = "1234567890123";
             // The CFOP is the only difference between the two rows, so the pass comes from the
             // list of exempt operations.
             n.Det.Items(0)->Prod.CFOP = "5922";
         },
         {}},
        {"461 LPG shares on another fuel",
         Base::NFe,
         [](TNFe& n, auto&) { n.Det.Items(1)->Prod.comb.pGLP = M("10"); },
         {Item("461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto "
               "diferente "
               "de GLP [nItem: ",
               2)}},
        {"855 LPG shares not 100",
         Base::NFe,
         [=](TNFe& n, auto&) { glp(n, "KG", "50", "10"); },
         {Item("855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de "
               "100 "
               "[nItem: ",
               2)}},
    });
}

// Most rows change a single total and leave the items alone, so the total no longer equals the sum
// it is compared with. Row names that are just a number mean exactly that.
TEST_F(Regras, TotalRules)
{
    // The reference return type has to be written out. A lambda without it would return a copy,
    // and changes made through tot(n) would be lost.
    const auto tot = [](TNFe& n) -> TICMSTot& { return n.Total.ICMSTot; };
    // The tolerance is tight: vProd may be 0.005 off but not 0.01. Raising the freight, insurance
    // or discount total by itself does not bring 610, so that rule adds up the items and does not
    // use those totals. The FCP-ST total is checked for the NF-e only; the same change passes on
    // an NFC-e.
    Verificar({
        {"772 interstate to the issuer's own state",
         Base::NFe,
         [](TNFe& n, auto&) {
             // Interstate together with a delivery address in the issuer's own state. The 868 row
             // makes the operation interstate without a delivery state and does not expect 772, so
             // it is the delivery address that triggers it here.
             n.Ide.idDest = TfisDestinoOperacao::doInterestadual;
             n.Entrega.UF = "SP";
             // An interstate note may not carry a vehicle, so the base document's one is removed
             // to keep 868 out.
             n.Transp.veicTransp = TveicTransp();
         },
         {"772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente"}},
        {"772 not with fuel consumed in another state",
         Base::NFe,
         [](TNFe& n, auto&) {
             // Repeats the row above and adds one field, the state where the fuel is consumed. RJ
             // differs from the issuer's SP, and that lifts 772.
             n.Ide.idDest = TfisDestinoOperacao::doInterestadual;
             n.Entrega.UF = "SP";
             n.Transp.veicTransp = TveicTransp();
             n.Det.Items(0)->Prod.comb.UFcons = "RJ";
         },
         {}},
        {"531",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vBC += M("1"); },
         {"531-Rejeição: Total da BC ICMS difere do somatório dos itens"}},
        {"532",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vICMS += M("0.01"); },
         {"532-Rejeição: Total do ICMS difere do somatório dos itens"}},
        {"795",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vICMSDeson = M("1"); },
         {"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens"}},
        {"533",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vBCST = M("1"); },
         {"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens"}},
        {"534",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vST = M("1"); },
         {"534-Rejeição: Total do ICMS-ST difere do somatório dos itens"}},
        {"564 passes 0.005 away", Base::NFCe, [=](TNFe& n, auto&) { tot(n).vProd += M("0.005"); }, {}},
        {"564 fails 0.01 away",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vProd += M("0.01"); },
         {"564-Rejeição: Total do Produto / Serviço difere do somatório dos itens"}},
        {"535",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vFrete = M("1"); },
         {"535-Rejeição: Total do Frete difere do somatório dos itens"}},
        {"536",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vSeg = M("1"); },
         {"536-Rejeição: Total do Seguro difere do somatório dos itens"}},
        {"537",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vDesc = M("1"); },
         {"537-Rejeição: Total do Desconto difere do somatório dos itens"}},
        {"601",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vII = M("1"); },
         {"601-Rejeição: Total do II difere do somatório dos itens"}},
        {"538",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vIPI = M("1"); },
         {"538-Rejeição: Total do IPI difere do somatório dos itens"}},
        {"602",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vPIS += M("0.01"); },
         {"602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"}},
        {"603",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vCOFINS += M("0.01"); },
         {"603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS"}},
        {"604",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vOutro = M("1"); },
         {"604-Rejeição: Total do vOutro difere do somatório dos itens"}},
        {"608",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Total.ISSQNtot.vPIS = M("1"); },
         {"608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN"}},
        {"609",
         Base::NFCe,
         [](TNFe& n, auto&) { n.Total.ISSQNtot.vCOFINS = M("1"); },
         {"609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN"}},
        {"861",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vFCP = M("1"); },
         {"861-Rejeição: Total do FCP difere do somatório dos itens"}},
        {"862",
         Base::NFe,
         [=](TNFe& n, auto&) { tot(n).vFCPST = M("1"); },
         {"862-Rejeição: Total do FCP ST difere do somatório dos itens"}},
        {"862 not for an NFC-e", Base::NFCe, [=](TNFe& n, auto&) { tot(n).vFCPST = M("1"); }, {}},
        {"859",
         Base::NFe,
         [=](TNFe& n, auto&) { tot(n).vFCPSTRet = M("1"); },
         {"859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório "
          "dos "
          "itens"}},
        {"863",
         Base::NFe,
         [=](TNFe& n, auto&) { tot(n).vIPIDevol = M("1"); },
         {"863-Rejeição: Total do IPI devolvido difere do somatório dos itens"}},
        {"610",
         Base::NFe,
         [=](TNFe& n, auto&) { tot(n).vNF += M("1"); },
         {"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."}},
        {"610 passes a total with the relieved ICMS not subtracted",
         Base::NFCe,
         [=](TNFe& n, auto&) {
             // Item and total both get 5,00, so 795 finds no difference. vNF stays as it was,
             // without the 5,00 taken off, and 610 must accept that.
             n.Det.Items(0)->Imposto.ICMS.vICMSDeson = M("5");
             tot(n).vICMSDeson = M("5");
         },
         {}},
        {"610 switched off by a CFOP 3xxx",
         Base::NFe,
         [=](TNFe& n, auto&) {
             // The second item becomes an import, and one such item is enough to switch 610 off
             // for the whole note.
             n.Det.Items(1)->Prod.CFOP = "3102";
             // The same extra 1,00 that is refused in the plain 610 row; here it has to go
             // unreported.
             tot(n).vNF += M("1");
         },
         {}},
        {"685",
         Base::NFCe,
         [=](TNFe& n, auto&) { tot(n).vTotTrib = M("1"); },
         {"685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens"}},
    });
}

// Covers how payments, change and the note's total must fit together. The rows built on UmItemDe45
// differ only in the change: 50 - 5 = 45 passes, no change at all is 866, and 4,00 is 869, since
// 50 - 4 = 46.
TEST_F(Regras, PaymentRules)
{
    // Rules differ in how often they report: 899 gives one line for two wrong payments, while 871
    // gives one for each. Paying a cent less than the total is already enough for 865.
    Verificar({
        {"767 NFC-e of layout 3.10",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // In the older layout the payments must equal the note's total, so 1,00 too much
             // gives 767 and not the missing change of 866.
             n.infNFe.SetVersao(3.10);
             n.pag.Items(0)->vPag += M("1");
         },
         {"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"}},
        {"899 once for two payments without payment",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // Both payments of the base document are marked, to show that the rule speaks once
             // per note.
             n.pag.Items(0)->tPag = TfisFormaPagamento::fpSemPagamento;
             n.pag.Items(1)->tPag = TfisFormaPagamento::fpSemPagamento;
         },
         {"899-Rejeição: Informado incorretamente o campo meio de pagamento"}},
        {"50,00 paid for 45,00 with change 5,00",
         Base::NFCe,
         [](TNFe& n, auto&) { UmItemDe45(n, "5.00"); },
         {}},
        {"866 without change",
         Base::NFCe,
         [](TNFe& n, auto&) { UmItemDe45(n, "0"); },
         {"866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da "
          "nota"}},
        {"869 with change 4,00",
         Base::NFCe,
         [](TNFe& n, auto&) { UmItemDe45(n, "4.00"); },
         {"869-Rejeição: Valor do troco incorreto"}},
        {"865 paid less",
         Base::NFCe,
         [](TNFe& n, auto&) { n.pag.Items(0)->vPag -= M("0.01"); },
         {"865-Rejeição: Total dos pagamentos menor que o total da nota"}},
        {"871 twice for a return paid twice",
         Base::NFe,
         [](TNFe& n, auto&) {
             n.Ide.finNFe = TfisFinalidadeNFe::fnDevolucao;
             // The reference is there to keep 321 out; the NF-e table has the same return without
             // it. The note's own key serves as the reference, cut out of the ID behind "NFe".
             n.Ide.NFref.New()->refNFe = n.infNFe.ID.substr(3);
         },
         {"871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento",
          "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento"}},
        {"no payment rule for an adjustment",
         Base::NFCe,
         [](TNFe& n, TNFeHostConfiguracoes&) {
             // Without payments an ordinary NFC-e gets 865 beside 769. For an adjustment the sums
             // are not compared, so 865 is missing here; what remains is the purpose itself and
             // the absent group.
             n.pag.Clear();
             n.Ide.finNFe = TfisFinalidadeNFe::fnAjuste;
         },
         {"715-Rejeição: Rejeição: NFC-e com finalidade inválida",
          "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento"}},
    });
}

// A model that is neither 55 nor 65 must skip the rules of both. The row breaks rules of each kind
// at once and expects only the two shared ones.
TEST_F(Regras, Model59GetsOnlyTheRulesOfEveryModel)
{
    // The order of the two expected lines matters as well: rules on the document, here 325, are
    // reported before rules on the items, here 777.
    Verificar({
        {"model 59",
         Base::NFCe,
         [](TNFe& n, auto&) {
             // The model is part of the key, so the key rebuilt after this change carries 59 and
             // no key rule is involved.
             n.Ide.modelo = 59;
             n.Ide.tpImp = TfisTipoImpressao::tiRetrato;  // 709 of the NFC-e
             n.Ide.indFinal = TfisConsumidorFinal::cfNao; // 716 of the NFC-e
             n.Ide.dSaiEnt = n.Ide.dEmi - 1;              // 705 of the NFC-e, 506 of the NF-e
             n.Cobr.Fat.nFat = "1";                       // 760 of the NFC-e
             n.Det.Items(0)->Prod.CFOP = "5949";          // 725 of the NFC-e
             n.Det.Items(0)->Prod.NCM = "0901";           // 777 of every model
             n.autXML.New();                              // 325 of every model
         },
         {"325-Rejeição: CPF autorizado para download inválido",
          Item("777-Rejeição: Obrigatória a informação do NCM completo [nItem: ", 1)}},
    });
}

// Checking one note repeatedly must replace its text, not add to it. The literal text also pins
// the heading, the CR LF line ends and the order of the rules without help from Texto.
TEST_F(Regras, ComposedTextOfTheDocumentIsTheSameOnEveryRun)
{
    NotaFiscal& nota = Documento(Base::NFCe);
    // The new number goes into the heading and into the key, which is why the key is rebuilt
    // below.
    nota.NFe.Ide.nNF = 123;
    nota.NFe.Ide.dSaiEnt = nota.NFe.Ide.dEmi;
    nota.NFe.Ide.tpNF = TfisTipoNFe::tnEntrada;
    RefazerChave(nota.NFe);

    EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
    const std::string esperado = "Erro(s) nas Regras de negócios da nota: 123\r\n"
                                 "705-Rejeição: NFC-e com data de entrada/saída\r\n"
                                 "706-Rejeição: NFC-e para operação de entrada\r\n";
    EXPECT_EQ(nota.ErroRegrasdeNegocios(), esperado);
    // A second check of the unchanged note must give the same answer; lines left over from the
    // first would appear twice.
    EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
    EXPECT_EQ(nota.ErroRegrasdeNegocios(), esperado);

    // Mended, the next check forgets the old text.
    nota.NFe.Ide.dSaiEnt = 0;
    // Neither the exit date nor the direction of the operation is part of the key, so the mended
    // note needs no new one.
    nota.NFe.Ide.tpNF = TfisTipoNFe::tnSaida;
    EXPECT_TRUE(nota.ValidarRegrasdeNegocios());
    EXPECT_EQ(nota.ErroRegrasdeNegocios(), "");
}

// Follows the list's own check, which gathers the texts of the failing notes into one string and
// leaves out a text it already has.
TEST_F(Regras, ListCollectsEachFailingTextOnce)
{
    // Starts with leftover text to show that the call replaces the caller's string. An empty list
    // passes and leaves it empty.
    std::string erros = "old";
    EXPECT_TRUE(notas.ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");

    // Two notes with the same number and the same fault produce identical texts, and the result
    // must hold that text once.
    for (int i = 0; i < 2; ++i)
        Documento(Base::NFCe).NFe.Transp.vagao = "V1";
    // A clean note between failing ones; it must add nothing to the result, not even a blank line.
    Documento(Base::NFCe);
    // Same fault as the first two but with another number, so its heading makes the text different
    // and it is kept.
    NotaFiscal& outra = Documento(Base::NFCe);
    outra.NFe.Ide.nNF = 7;
    outra.NFe.Transp.vagao = "V1";
    RefazerChave(outra.NFe);

    EXPECT_FALSE(notas.ValidarRegrasdeNegocios(erros));
    const std::string linha = "758-Rejeição: NFC-e com dados do Vagão de Transporte\r\n";
    // Each text kept is followed by one more CR LF, which separates the notes with a blank line
    // and also closes the last one. The order is that of the list.
    EXPECT_EQ(erros, "Erro(s) nas Regras de negócios da nota: 202\r\n" + linha + "\r\n" +
                         "Erro(s) nas Regras de negócios da nota: 7\r\n" + linha + "\r\n");
    // Index 2 is the clean note, after the two equal ones. The failures around it leave its own
    // text empty.
    EXPECT_EQ(notas[2].ErroRegrasdeNegocios(), "");
}

// "Now" taken in the authorising state's zone: São Paulo is three hours behind UTC all year since
// summer time ended in 2019, so in January 2026 13:00 UTC is 10:00 there, not 11:00.
TEST_F(Regras, NowIsTakenInTheStatesZoneWithoutSummerTime)
{
    // May be null when TZ is not set at all. That case is remembered, because the end of the test
    // has to remove the variable and not set it to an empty value.
    const char* tzAntes = std::getenv("TZ");
    // The value is copied because setenv below may invalidate the pointer that getenv returned.
    const std::string tzSalvo = tzAntes ? tzAntes : "";
    // Puts the process in UTC, so that the 13:00 of the clock below is a UTC time, whatever the
    // zone of the machine running the test.
    setenv("TZ", "UTC", 1);
    // Makes the C library read the changed variable again before local times are computed from it.
    tzset();
    // Replaces the clock that SetUp installed. January is chosen because summer time, if still
    // applied, would be in force then.
    SetDateTimeClock([] { return EncodeDateTime(2026, 1, 16, 13, 0, 0); });

    // Lets the zone follow the state in the host settings. It comes before the first check, which
    // reads "now".
    host.Conf.WebServices.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    NotaFiscal& nota = Documento(Base::NFCe);
    // With "now" at 10:00 in São Paulo, 10:05:00 is the last accepted second. Were "now" taken as
    // 11:00, the note would be 55 minutes old and fail with 704.
    nota.NFe.Ide.dEmi = EncodeDateTime(2026, 1, 16, 10, 5, 0);
    // The emission date moves from March to January and the key holds year and month, so it has to
    // be rebuilt.
    RefazerChave(nota.NFe);
    EXPECT_TRUE(nota.ValidarRegrasdeNegocios()) << nota.ErroRegrasdeNegocios();
    // One second more and 703 must fire. Year and month are unchanged, so the key still fits and
    // is left as it is.
    nota.NFe.Ide.dEmi = EncodeDateTime(2026, 1, 16, 10, 5, 1);
    EXPECT_FALSE(nota.ValidarRegrasdeNegocios());
    EXPECT_EQ(nota.ErroRegrasdeNegocios(),
              "Erro(s) nas Regras de negócios da nota: 202\r\n"
              "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento\r\n");

    // Puts the process environment back for the tests that follow. The checks above are EXPECT,
    // which do not leave the function, so this runs even when one of them fails.
    if (tzAntes)
        setenv("TZ", tzSalvo.c_str(), 1);
    else
        unsetenv("TZ");
    // Needed again after restoring, or the C library would go on using UTC.
    tzset();
    // These zone settings are reached through a function and not through the fixture, so a new
    // host does not reset them; they are put back to their defaults by hand.
    GetTimeZoneConf() = TTimeZoneConf();
}

#ifdef NFE_CHECK
// Runs the rules through the command itself, in a separate process: a document is written to disk,
// read back by the program and judged at a given time. It is compiled only when the build defines
// the program's path.
TEST_F(Regras, CommandPrintsTheResultText)
{
    TNFe doc;
    testdocs::NFCeRegimeNormal(doc);
    TNFeW w(doc);
    // Must run before the file is written: it produces the XML that is then read from
    // Gerador.ArquivoFormatoXML.
    w.GerarXml();
    // The process id keeps test runs that go on at the same time from overwriting each other's
    // files.
    const std::string arquivo = ::testing::TempDir() + "regras-" + std::to_string(::getpid()) + ".xml";
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before the command opens it.
    std::ofstream(arquivo, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << w.Gerador.ArquivoFormatoXML;
    // Runs the command at a given "now" and returns what it printed, with the exit status in rc.
    // The time goes on the command line because a clock set in this process has no effect in
    // another one.
    const auto executar = [&](const std::string& agora, int& rc) {
        const std::string saida = arquivo + ".out";
        // Paths and time stand in single quotes, since the time contains a space and a path might;
        // otherwise the shell would split them into several arguments.
        rc = std::system(("'" + std::string(NFE_CHECK) + "' rules '" + arquivo + "' --agora '" + agora +
                          "' >'" + saida + "'")
                             .c_str());
        // Read as binary, so the CR LF line ends reach the comparison as the command wrote them.
        std::ifstream in(saida, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Starts as a failure, so the zero checked below can only come from the command.
    int rc = -1;
    // At the emission time the document passes: nothing is printed and the status is 0.
    EXPECT_EQ(executar("16/03/2026 10:00:00", rc), "");
    EXPECT_EQ(rc, 0);
    // Six minutes after the emission, one more than the tolerance, so the consumer note is late.
    EXPECT_EQ(executar("16/03/2026 10:06:00", rc),
              "Erro(s) nas Regras de negócios da nota: 202\r\n"
              "704-Rejeição: NFC-e com Data-Hora de emissão atrasada\r\n");
    // A script can tell a refused document by the status alone, without reading the text.
    EXPECT_NE(rc, 0);
    // Five minutes after 09:54:59 is 09:59:59, one second short of the emission at 10:00:00, so
    // the note lies in the future.
    EXPECT_EQ(executar("16/03/2026 09:54:59", rc),
              "Erro(s) nas Regras de negócios da nota: 202\r\n"
              "703-Rejeição: Data-Hora de Emissão posterior ao horário de "
              "recebimento\r\n");
}
#endif

} // namespace
