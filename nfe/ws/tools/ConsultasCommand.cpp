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

#include "IniFile.h"
#include "ZURoNFe.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "nfeAdmCSC.h"
#include "nfeConsCad.h"
#include "nfeDistDFe.h"

namespace
{

int Uso()
{
    std::cerr << "uso: nfe-check --config FILE cadastro UF CNPJ|IE|CPF\n"
                 "     nfe-check --config FILE csc consultar RAIZ | novo RAIZ | revogar RAIZ ID CODIGO\n"
                 "     nfe-check --config FILE dist [--ult-nsu N]\n";
    return 2;
}

int Cadastro(nfe::TZURoNFe& c, const std::vector<std::string>& a)
{
    if (a.size() != 5)
        return Uso();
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
    if (a.size() < 5)
        return Uso();
    nfe::TAdministrarCSCNFCe& s = c.WebServices().AdministrarCSCNFCe();
    s.RaizCNPJ = a[4];
    s.idCsc = 0;
    s.codigoCsc.clear();
    if (a[3] == "consultar" && a.size() == 5)
        s.indOP = TfisIndOperacao::ioConsultaCSC;
    else if (a[3] == "novo" && a.size() == 5)
        s.indOP = TfisIndOperacao::ioNovoCSC;
    else if (a[3] == "revogar" && a.size() == 7) {
        s.indOP = TfisIndOperacao::ioRevogaCSC;
        s.idCsc = std::stoi("0" + KeepDigits(a[5]));
        s.codigoCsc = a[6];
    } else
        return Uso();
    const bool ok = s.Executar();
    std::cout << s.retAdmCSCNFCe().cStat << " - " << s.MsgMascarada() << '\n';
    return ok ? 0 : 1;
}

int Dist(nfe::TZURoNFe& c, const std::vector<std::string>& a)
{
    std::string ult = "0";
    if (a.size() == 5 && a[3] == "--ult-nsu")
        ult = a[4];
    else if (a.size() != 3)
        return Uso();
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

} // namespace

int ComandoConsultas(const std::vector<std::string>& args)
{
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
