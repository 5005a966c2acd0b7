// nfe-check xml2ini / ini2xml / txt: the INI form and the TXT twin of a document.
//
//   nfe-check xml2ini FILE   reads the NF-e XML (NFe or nfeProc) and prints its INI text
//   nfe-check ini2xml FILE   reads the INI file and prints the XML generated from it
//   nfe-check txt FILE       reads the NF-e XML and prints its TXT twin
// The INI and the TXT are printed in Windows-1252, as their files are kept (so the output of
// xml2ini saved to a file reads back with ini2xml); the XML in UTF-8. Exit code 0 on success, 1
// when the file cannot be read or holds no document (the reason on standard error), 2 for bad
// usage.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "IniFile.h"
#include "NfeCheckCommands.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"

namespace
{

// True when the INI file holds a document: the INI form always has its identification
// section ("Identificacao", or "ide" as the XML names it). An empty or binary file holds none,
// though the INI reader would make an empty document of it.
bool IniTemDocumento(const std::string& arquivo)
{
    platform::TMemIniFile ini;
    LoadIniFromFileOrText(arquivo, ini);
    return ini.SectionExists("Identificacao") || ini.SectionExists("ide");
}

int ComandoIniTxt(const std::vector<std::string>& args)
{
    cli::ArgCount(nfecheck::ArgsAfterName(args), 1, 1);
    const std::string arquivo = cli::FileArg("FILE", args[1]);
    nfe::testdocs::THostTeste host;
    nfe::TNotasFiscais notas(&host);
    try {
        if (args[0] == "ini2xml") {
            if (!IniTemDocumento(arquivo)) {
                std::cerr << "nenhum documento em " << arquivo << '\n';
                return 1;
            }
            notas.LoadFromIni(arquivo);
            std::cout << notas[0].XMLOriginal() << '\n';
            return 0;
        }
        if (!notas.LoadFromFile(arquivo)) {
            std::cerr << "nenhum documento em " << arquivo << '\n';
            return 1;
        }
        if (args[0] == "xml2ini")
            std::cout << NativeToAnsi(notas.GerarIni());
        else
            std::cout << NativeToAnsi(notas[0].GerarTXT()) << "\r\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

const nfecheck::NfeCheckRegistrar kXml2Ini("xml2ini", "FILE", ComandoIniTxt);
const nfecheck::NfeCheckRegistrar kIni2Xml("ini2xml", "FILE", ComandoIniTxt);
const nfecheck::NfeCheckRegistrar kTxt("txt", "FILE", ComandoIniTxt);

} // namespace
