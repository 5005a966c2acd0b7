#pragma once
// One Qt application object for the whole test program (QGuiApplication for
// fonts and PDF writing, QApplication when widgets are shown), on the
// offscreen platform unless the caller chose another. A test program
// registers it once:
//
//     [[maybe_unused]] ::testing::Environment* const ambiente =
//         ::testing::AddGlobalTestEnvironment(new AmbienteQt<QApplication>);

#include <cstdlib>

#include <gtest/gtest.h>

template <class Aplicacao> class AmbienteQt : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = new Aplicacao(argc_, argv_);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

  private:
    int argc_ = 1;
    char nome_[16] = "pdv_tests";
    char* argv_[2] = {nome_, nullptr};
    Aplicacao* app_ = nullptr;
};
