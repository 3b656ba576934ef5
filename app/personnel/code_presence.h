#pragma once
#include <QDate>
#include <QImage>
#include <QObject>
#include <qcoro/qcorotask.h>

namespace zolt::personnel {

// The day's attendance QR code of a branch: its text follows the clock's day and ends with the
// day's token once the server has given one. `actualiser` is called on every clock tick.
class CodePresenceDuJour : public QObject {
    Q_OBJECT
public:
    CodePresenceDuJour(const QString& idm, const QString& idSuc, QObject* parent = nullptr);
    void actualiser();
    QDate jour() const { return _jour; }
    QString texte() const { return _texte; }
    // The code in black on white, at error-correction level L, in a square of that side.
    QImage image(int cote) const;

signals:
    void change();

private:
    QCoro::Task<> demanderJeton(QDate jour);
    void composer();

    QString _idm, _idSuc, _jeton, _texte;
    QDate _jour;
};
}
