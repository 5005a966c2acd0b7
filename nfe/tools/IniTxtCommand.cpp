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

#include "ZURoText.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"

int ComandoIniTxt(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::cerr << "uso: nfe-check xml2ini FILE\n     nfe-check ini2xml FILE\n     nfe-check txt FILE\n";
        return 2;
    }
    nfe::testdocs::THostTeste host;
    nfe::TNotasFiscais notas(&host);
    try {
        if (args[0] == "ini2xml") {
            notas.LoadFromIni(args[1]);
            std::cout << notas[0].XMLOriginal() << '\n';
            return 0;
        }
        if (!notas.LoadFromFile(args[1])) {
            std::cerr << "nenhum documento em " << args[1] << '\n';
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
