#pragma once
// The MF-e integrator stand-in (scripts/integrador) on the program's own
// integrator folders under a test's $PDV_ROOT (C:\Integrador\Input and
// Output), with its state folder and log under `raiz`: started by its script
// when the object is made, stopped by its PID when it goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "PathMap.h"

namespace integradorteste
{

class TIntegradorNaRaiz
{
  public:
    // `falhas`: lines of the stand-in's controle.txt, the scripted faults of
    // its next requests (none when empty).
    explicit TIntegradorNaRaiz(const std::string& raiz, const std::string& falhas = {})
        : FIn(platform::MapWindowsPath("C:\\Integrador\\Input")),
          FOut(platform::MapWindowsPath("C:\\Integrador\\Output")), FEstado(raiz + "/IntegradorEmulador"),
          FAmbiente("INTEGRADOR_PID_FILE=" + raiz + "/integrador.pid INTEGRADOR_BIN=" INTEGRADOR_EMULADOR
                    " INTEGRADOR_ESTADO=" + FEstado + " INTEGRADOR_LOG=" + raiz + "/integrador.log ")
    {
        for (const std::string& pasta : {FIn, FOut, FEstado})
            std::filesystem::create_directories(pasta);
        if (!falhas.empty())
            Falhas(falhas);
        FIniciado = std::system((FAmbiente + PDV_SOURCE_DIR "/scripts/integrador start " + FIn + " " + FOut +
                                 " >/dev/null")
                                    .c_str()) == 0;
    }
    ~TIntegradorNaRaiz()
    {
        if (FIniciado) {
            EXPECT_EQ(std::system((FAmbiente + PDV_SOURCE_DIR "/scripts/integrador stop >/dev/null").c_str()), 0);
        }
    }
    TIntegradorNaRaiz(const TIntegradorNaRaiz&) = delete;
    TIntegradorNaRaiz& operator=(const TIntegradorNaRaiz&) = delete;

    bool Iniciado() const { return FIniciado; }
    // The scripted faults of the next requests (controle.txt).
    void Falhas(const std::string& linhas) const { std::ofstream(FEstado + "/controle.txt") << linhas; }

    const std::string& In() const { return FIn; }
    const std::string& Out() const { return FOut; }
    const std::string& Estado() const { return FEstado; }

  private:
    std::string FIn, FOut, FEstado, FAmbiente;
    bool FIniciado = false;
};

} // namespace integradorteste
