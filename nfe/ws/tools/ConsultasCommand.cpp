// nfe-check --config FILE cadastro UF CNPJ|IE|CPF
// nfe-check --config FILE csc consultar RAIZ | novo RAIZ | revogar RAIZ ID CODIGO
// nfe-check --config FILE dist [--ult-nsu N]
//
// cadastro asks the registry of the state UF; the document is a CNPJ with 14
// digits, a CPF with 11 digits and valid check digits, else an IE. csc lists,
// requests or revokes the NFC-e security codes of the CNPJ root RAIZ (8
// digits). Both print "cStat - xMotivo" and exit 0 when the authority
// accepted the query, 1 otherwise.
//
// dist fetches the documents of the certificate's CNPJ from the national
// distribution, after NSU N (0 when not given), answer after answer until the
// last NSU known; for each answer it prints "cStat - xMotivo" and then the
// path of each file written. Exit 0 when every answer was 137 or 138.
//
// FILE is an NF-e configuration INI; its [DFe] key CABundle, when present,
// names the CA file the server is checked against. A failure prints its
// message to standard error and exits 1.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "IniFile.h"
#include "NfeCheckCommands.h"
#include "ZURoNFe.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisUF.h"
#include "nfeAdmCSC.h"
#include "nfeConsCad.h"
#include "nfeDistDFe.h"

namespace
{

// The words of each query, checked before anything is sent.
void ConferirCadastro(const std::vector<std::string>& a)
{
    cli::ArgCount(nfecheck::ArgsAfterName(a), 2, 2);
    if (LookupUFCode(a[3]) <= 0)
        throw cli::BadArgument("UF: \"" + a[3] + "\" não é a sigla de um estado");
}

void ConferirCsc(const std::vector<std::string>& a)
{
    cli::ArgCount(nfecheck::ArgsAfterName(a), 2, 4);
    const std::string operacao = cli::ChoiceArg("operação", a[3], {"consultar", "novo", "revogar"});
    const size_t n = operacao == "revogar" ? 4 : 2;
    cli::ArgCount(nfecheck::ArgsAfterName(a), n, n);
    if (operacao == "revogar")
        cli::IntArg("ID", a[5], 0, 999999);
}

void ConferirDist(const std::vector<std::string>& a)
{
    const cli::Options opcoes(nfecheck::ArgsAfterName(a), {{"--ult-nsu"}});
    cli::ArgCount(opcoes.Positional(), 0, 0);
    const std::string nsu = opcoes.Value("--ult-nsu", "0");
    // An NSU has 15 digits.
    if (nsu.empty() || nsu.size() > 15 || !IsAllDigits(nsu))
        throw cli::BadArgument("--ult-nsu: \"" + nsu + "\" não é um NSU (até 15 dígitos)");
}

int Cadastro(nfe::TZURoNFe& c, const std::vector<std::string>& a)
{
    nfe::TNFeConsultaCadastro& s = c.WebServices().ConsultaCadastro();
    s.SetUF(a[3]);
    const std::string digitos = KeepDigits(a[4]);
    if (digitos.size() == 14 && digitos == a[4])
        s.SetCNPJ(digitos);
    else if (digitos.size() == 11 && digitos == a[4] && IsValidCPF(digitos))
        s.SetCPF(digitos);
    else
        s.SetIE(a[4]);
    const bool ok = s.Executar();
    std::cout << s.cStat() << " - " << s.xMotivo() << '\n';
    return ok ? 0 : 1;
}

int Csc(nfe::TZURoNFe& c, const std::vector<std::string>& a)
{
    nfe::TAdministrarCSCNFCe& s = c.WebServices().AdministrarCSCNFCe();
    s.RaizCNPJ = a[4];
    s.idCsc = 0;
    s.codigoCsc.clear();
    if (a[3] == "consultar")
        s.indOP = TfisIndOperacao::ioConsultaCSC;
    else if (a[3] == "novo")
        s.indOP = TfisIndOperacao::ioNovoCSC;
    else {
        s.indOP = TfisIndOperacao::ioRevogaCSC;
        s.idCsc = std::stoi(a[5]);
        s.codigoCsc = a[6];
    }
    const bool ok = s.Executar();
    std::cout << s.retAdmCSCNFCe().cStat << " - " << s.MsgMascarada() << '\n';
    return ok ? 0 : 1;
}

int Dist(nfe::TZURoNFe& c, const std::vector<std::string>& a)
{
    std::string ult = cli::Options(nfecheck::ArgsAfterName(a), {{"--ult-nsu"}}).Value("--ult-nsu", "0");
    c.Configuracoes().Arquivos().SetSalvar(true);
    c.Configuracoes().Arquivos().SetSalvarEvento(true);
    nfe::TDistribuicaoDFe& s = c.WebServices().DistribuicaoDFe();
    s.cUFAutor = c.Configuracoes().WebServices().UFCodigo();
    s.CNPJCPF = c.SSL().CertCNPJ();
    s.NSU.clear();
    s.chNFe.clear();
    for (;;) {
        s.ultNSU = ult;
        const bool ok = s.Executar();
        nfe::TRetDistDFeInt& r = s.retDistDFeInt();
        std::cout << r.cStat << " - " << r.xMotivo << '\n';
        for (int i = 0; i < r.docZip.Count(); ++i)
            if (!r.docZip[i]->NomeArq.empty())
                std::cout << r.docZip[i]->NomeArq << '\n';
        if (!ok)
            return 1;
        // Paging ends at the highest NSU known, or when an answer does not
        // move forward.
        if (r.cStat != 138 || r.ultNSU.empty() || r.ultNSU == ult ||
            KeepDigits(r.ultNSU) >= KeepDigits(r.maxNSU))
            return 0;
        ult = r.ultNSU;
    }
}

int ComandoConsultas(const std::vector<std::string>& args)
{
    if (args[2] == "cadastro")
        ConferirCadastro(args);
    else if (args[2] == "csc")
        ConferirCsc(args);
    else
        ConferirDist(args);
    try {
        nfe::TZURoNFe componente;
        platform::TMemIniFile ini(args[1]);
        componente.Configuracoes().LerIni(ini);
        const std::string ca = ini.ReadString("DFe", "CABundle", "");
        if (!ca.empty())
            componente.SSL().SetCABundle(ca);
        if (args[2] == "cadastro")
            return Cadastro(componente, args);
        if (args[2] == "csc")
            return Csc(componente, args);
        return Dist(componente, args);
    } catch (const std::exception& e) {
        std::cerr << nfe::MascararCSC(e.what()) << '\n';
        return 1;
    }
}

const nfecheck::NfeCheckRegistrar kCadastro("cadastro", "UF CNPJ|IE|CPF", ComandoConsultas,
                                            nfecheck::Config::required);
const nfecheck::NfeCheckRegistrar kCsc("csc", "consultar RAIZ\nnovo RAIZ\nrevogar RAIZ ID CODIGO",
                                       ComandoConsultas, nfecheck::Config::required);
const nfecheck::NfeCheckRegistrar kDist("dist", "[--ult-nsu N]", ComandoConsultas,
                                        nfecheck::Config::required);

} // namespace
