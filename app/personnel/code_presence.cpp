/*
 * Recomposes a branch's attendance code when the clock's day changes, first without a token so
 * that it can be shown at once, then again if a token arrives; each composition emits change.
 */
#include "personnel/code_presence.h"
#include "personnel/personnel_service.h"
#include "personnel/regles_personnel.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "services/pdf/codes_pdf.h"
#include <QPainter>
#include <QPointer>

namespace zolt::personnel {

CodePresenceDuJour::CodePresenceDuJour(const QString& idm, const QString& idSuc, QObject* parent) : QObject(parent), _idm(idm), _idSuc(idSuc) {}

void CodePresenceDuJour::actualiser()
{
    const QDate aujourdhui = Horloge::maintenant().date();
    if (aujourdhui == _jour) return;
    _jour = aujourdhui;
    _jeton.clear();
    composer();
    demanderJeton(_jour);
}

void CodePresenceDuJour::composer()
{
    _texte = adressePointage(ApiHttp::urlServeur(), _idm, _idSuc, _jour, _jeton);
    emit change();
}

QCoro::Task<> CodePresenceDuJour::demanderJeton(QDate jour)
{
    QPointer<CodePresenceDuJour> moi(this);
    const QString idm = _idm, idSuc = _idSuc;
    const QString jeton = co_await jetonPresence(idm, idSuc, jour);
    // The wait may outlast the object or midnight: a token asked for on the 4th and received on
    // the 5th is dropped, since composer would join it to the new day's text.
    if (!moi || moi->_jour != jour || jeton.isEmpty()) co_return;
    _jeton = jeton;
    composer();
}

QImage CodePresenceDuJour::image(int cote) const
{
    QImage img(cote, cote, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    CodesPdf::dessiner(p, QRectF(8, 8, cote - 16, cote - 16), TypeCode::QrNiveauL, _texte);
    return img;
}
}
