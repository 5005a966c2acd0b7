#pragma once
// TCFeW: writes a TCFe as CF-e SAT XML through the fiscal text writer.
//
// Two forms: the application's form (only what the commercial application
// supplies: the sale data handed to the SAT device) and the complete form
// (the whole issued document, with what the device fills and the signature
// block). Problems in the content never stop the writing: each becomes an
// alert in Gerador.ListaDeAlertas, and GerarXml returns false when there is one.
//
// Writing sets each item's indRegra from its fuel flag ("T" for fuel, "A"
// otherwise), and in the complete form the signature's reference URI from the
// document's key.
//
// Not thread-safe: one writer per document.

#include <string>

#include "fisGerador.h"

class TCFe;

class TCFeWGeradorOpcoes
{
  public:
    // A street number of one or two digits is written with zeros to three.
    bool AjustarTagNro = true;
    TfisTagAssinatura GerarTagAssinatura = TfisTagAssinatura::taSomenteSeAssinada;
    // cListServ is checked against the municipal service list.
    bool ValidarListaServicos = false;
};

class TCFeW
{
  public:
    explicit TCFeW(TCFe& AOwner);

    TGerador Gerador;
    TCFe& CFe;
    TCFeWGeradorOpcoes Opcoes;

    // Writes the whole document into Gerador.ArquivoFormatoXML (emptied first);
    // true when no alert was raised.
    bool GerarXml(bool ApenasTagsAplicacao);
    // The digits of the key followed by "-cfe.xml".
    std::string ObterNomeArquivo() const;

  private:
    void GerarInfCFe();
    void GerarIde();
    void GerarEmit();
    void GerarDest();
    void GerarEntrega();
    void GerarDet();
    void GerarTotal();
    void GerarPagto();
    void GerarInfAdic();
    void GerarObsFisco();
    void GerarAssinatura();

    bool FApenasTagsAplicacao = false;
};
