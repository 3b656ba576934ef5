// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "medias/webcam_capture_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransMedias{
    ecran<WebcamCaptureScreen>("WebcamCaptureScreen"),
};
}
}
