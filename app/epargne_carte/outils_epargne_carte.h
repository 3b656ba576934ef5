#pragma once
#include <QColor>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QFrame;
class QProgressBar;
class QVBoxLayout;
class QWidget;

namespace zolt {

// What the card-savings sheets and documents share: the company's identity, the card price,
// the right test with its refusal message, and the messages of the screen.
namespace epargne_carte {
QString nomComplet(const QVariantMap& membre);
QString aujourdhui();
QString money(double montant);
double d(const QVariant& v);
QString s(const QVariant& v, const QString& repli = {});
// True when the user holds the right; otherwise says why in orange over the screen.
bool autorise(QWidget* ecran, const QString& cle, const QString& action);
void message(QWidget* ecran, const QString& texte, const QColor& fond);
extern const QColor bleu;
// A sheet's top: the handle and the title (named "titreFeuille"); returns the panel's layout.
QVBoxLayout* enteteFeuille(QFrame* panneau, const QString& titre);
// The thin bar shown under a search while a load runs; hidden at first.
QProgressBar* barreProgres(QWidget* parent);
// A stored preference, or the fallback when it is absent.
QString pref(const char* cle, const QString& repli = {});
}

}
