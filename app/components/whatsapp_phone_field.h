#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QToolButton;

namespace zolt {

struct Country {
    QString nom;         // in French
    QString iso;         // ISO 3166-1 alpha-2
    QString indicatif;   // dial code, without "+"
};

// The 195 countries, in their stored order.
const QList<Country>& tableDesPays();
// The number in the international form WhatsApp uses: digits only, dial code first, no
// leading "00" and no leading zero of the national part.
QString normalizeWhatsappNumber(const QString& indicatif, const QString& saisi);
// Lower-cased text without accents, for searching.
QString _stripAccents(const QString& texte);
// The picker's list for a search text, sorted by name in plain character-code order.
QList<Country> filtrerPays(const QString& recherche);

// A telephone input with a country picker. After its first frame, and after every change of
// the number or of the country, it tells its owner the number in international form, the
// country's dial code and ISO code, and whether the number is valid.
class WhatsappPhoneField : public QWidget {
    Q_OBJECT
public:
    using Rappel = std::function<void(const QString& numero, const QString& indicatif, const QString& iso, bool valide)>;

    WhatsappPhoneField(const QString& libelle, Rappel onChanged, const QString& initialNumber = {}, bool enabled = true,
                       const QString& isoParDefaut = QStringLiteral("CD"), QWidget* parent = nullptr);

    QString _normalized() const;
    bool _isValid() const;
    const Country& pays() const { return _country; }
    QLineEdit* champ() const { return _champ; }
    QToolButton* boutonPays() const { return _boutonPays; }

    // The owner's text under the input, shown while the number is not valid.
    void setTexteAide(const QString& texte);
    // Form validation: shows and returns the message ("" when the field is fine).
    QString valider();
    void choisirPays(const Country& c);
    // Opens the picker (when enabled) and applies the chosen country.
    QCoro::Task<> _pickCountry();

private:
    void _applyInitial(const QString& initial);
    void _onNumChanged();
    void _notify();
    void actualiser();
    QString messageValidation() const;

    Rappel _onChanged;
    Country _country;
    bool _actif;
    bool _touche = false;
    QLineEdit* _champ;
    QToolButton* _boutonPays;
    QLabel* _icone;
    QLabel* _aide;
    QLabel* _erreur;
    QString _texteAide;
};
}
