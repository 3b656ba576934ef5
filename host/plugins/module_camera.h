#pragma once
#include "plateforme/canaux.h"
#include <QtPlugin>

namespace hote {

// The camera service lives in a module of its own (Qt Multimedia and its back ends), loaded the
// first time the camera channel is called, so that a start that opens no camera does not pay for it.
class ModuleCamera {
public:
    virtual ~ModuleCamera() = default;
    virtual zolt::ReponseCanal appeler(const QString& methode, const QCborValue& arguments) = 0;
};
}

#define ZOLT_MODULE_CAMERA_IID "zolt.ModuleCamera/1"
Q_DECLARE_INTERFACE(hote::ModuleCamera, ZOLT_MODULE_CAMERA_IID)
