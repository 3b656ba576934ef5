#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Transport screens reduced to their title until they are built.
#define ZOLT_PAGE_TITREE(Classe, Titre) \
    class Classe : public EcranModule { \
    public: \
        explicit Classe(QWidget* parent = nullptr) : EcranModule(QStringLiteral(#Classe), QStringLiteral(Titre), parent) {} \
    };
ZOLT_PAGE_TITREE(BusScreen, "Bus")
#undef ZOLT_PAGE_TITREE
}
