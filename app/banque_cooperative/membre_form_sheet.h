#pragma once
#include "components/feuille_bas.h"
#include <QDate>
#include <QMap>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace zolt {

// The edit sheet of a cooperative member: corrects the identity fields of a member downloaded
// from the register and saves them into its row (found by `id`). The columns the register
// alone fills (files, accounts per currency, year, category, paid amount, stamps) stay as they
// were downloaded, so the next download compares like with like.
class _MemberFormSheet : public FeuilleBas {
    Q_OBJECT
public:
    _MemberFormSheet(QWidget* ecran, QVariantMap membre, QString idm, QString idsuc, std::function<void()> rappel);
    // Field values by the labels of the sheet: a text as typed, a choice's stored value, the date
    // box's text (for readers and tests).
    QString valeur(const QString& libelle) const;
    std::optional<QDate> dateNaissance() const { return _dateNaissance; }
    void setDateNaissance(std::optional<QDate> d);
    // Validates, writes the row, closes and reloads the list; false when nothing was written.
    bool _save();
    // The date picker of the date of birth; a cancelled picker changes nothing.
    QCoro::Task<> _selectDate();
    // Up to ten values already used by live members of the branch that contain the text.
    QStringList _searchNationalite(const QString& texte) const;
    QStringList _searchProvince(const QString& texte) const;
    QStringList _searchVille(const QString& texte) const;
    QStringList _searchCommune(const QString& texte) const;
    QStringList _searchZone(const QString& texte) const;
    QStringList suggestions(const QString& colonne, const QString& texte) const;
    // The columns the save writes, from what the sheet holds (the account number made when empty).
    QVariantMap colonnesEnregistrees() const;

private:
    void afficherDate();
    QPointer<QWidget> _ecran;
    QVariantMap _membre;
    QString _idm, _idsuc;
    std::function<void()> _rappel;
    QMap<QString, QString> _choix;   // column -> stored value of the four choices
    std::optional<QDate> _dateNaissance;
    QList<QPair<QString, QWidget*>> _champs;   // label, field
    QMap<QString, QLabel*> _requis;   // column -> its "Requis" line
    QPushButton* _boutonDate = nullptr;
};
}
