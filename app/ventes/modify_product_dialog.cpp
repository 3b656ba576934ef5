/*
 * Builds the editor for one cart line, checks what is typed and passes the accepted numbers to a
 * callback. The constructor lays out the fields, then _loadPreferences decides whether the dialog
 * opens in retail or wholesale terms. _gros is the state the methods share: it says whether the
 * quantity field counts pieces or wholesale units, and which price is filled in. verifierQuantite
 * warns during typing, while valider reads the fields afresh, then either refuses them or closes
 * the dialog and runs the callback.
 */
#include "ventes/modify_product_dialog.h"

#include "services/nombres.h"
#include "services/preferences_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace {
// A field's number: the value the dialog opened with when it is empty, else what the reader
// accepts (a quantity to three decimals, money to the cent, never negative); anything else is
// refused with its reason.
nombres::Saisie modifLire(const QString& t, double initiale, bool quantite)
{
    // An empty field never reaches the reader. valider passes the line's own values as `initiale`,
    // so clearing the price keeps the price the line came with; verifierQuantite passes 0, so an
    // empty quantity counts as no pieces.
    if (t.trimmed().isEmpty()) return {true, initiale, {}};
    return nombres::lireSaisie(t, {.decimales = quantite ? 3 : 2, .montant = !quantite});
}

QLineEdit* modifChamp(const QString& nom, const QString& texte)
{
    auto* c = new QLineEdit(texte);
    c->setObjectName(nom);
    // This only steers on-screen keyboards; letters can still be entered and are left to
    // modifLire.
    c->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return c;
}
}

QString ModifyProductDialog::texteNombre(double v)
{
    // Gives the shortest digits that read back as the same double: 2 gives "2" and becomes "2.0",
    // 12.75 stays as it is, and infinity or NaN get no suffix.
    QString t = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1String("inf")) && !t.contains(QLatin1String("nan")))
        t += QStringLiteral(".0");
    return t;
}

ModifyProductDialog::ModifyProductDialog(Entrees e, QWidget* parent) : QDialog(parent), _e(std::move(e))
{
    setObjectName(QStringLiteral("ModifyProductDialog"));
    setWindowTitle(_e.titre);
    setAccessibleName(_e.titre);
    setModal(true);
    setMinimumWidth(380);
    auto* l = new QVBoxLayout(this);
    auto* titre = new QLabel(_e.titre);
    titre->setObjectName(QStringLiteral("titreModification"));
    titre->setWordWrap(true);
    QFont ft = titre->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.2);
    titre->setFont(ft);
    l->addWidget(titre);

    auto* form = new QFormLayout;
    _qteController = modifChamp(QStringLiteral("qte"), texteNombre(_e.quantite));
    // A discount already on the line wins over the product's: 5 on the line and 10 on the product
    // opens at 5.0.
    _remiseController = modifChamp(QStringLiteral("remise"), texteNombre(_e.remise == 0 ? _e.remiseProduit : _e.remise));
    _pvController = modifChamp(QStringLiteral("prix"), texteNombre(_e.prix));
    // Disabling stops typing only; _togglePrice can still write the other price into the field.
    _pvController->setEnabled(_e.prixModifiable);
    _erreur = new QLabel;
    _erreur->setObjectName(QStringLiteral("erreurQuantite"));
    _erreur->setStyleSheet(QStringLiteral("color:#C62828;"));
    _erreur->hide();
    auto* lq = new QLabel(QStringLiteral("Quantité"));
    lq->setBuddy(_qteController);
    _qteController->setAccessibleName(QStringLiteral("Quantité"));
    form->addRow(lq, _qteController);
    // The label sits under the quantity, but valider also uses it for a refused discount or price.
    form->addRow(QString(), _erreur);
    auto* lr = new QLabel(QStringLiteral("Remise"));
    lr->setBuddy(_remiseController);
    _remiseController->setAccessibleName(QStringLiteral("Remise"));
    form->addRow(lr, _remiseController);
    auto* lp = new QLabel(QStringLiteral("Prix de vente"));
    lp->setBuddy(_pvController);
    _pvController->setAccessibleName(QStringLiteral("Prix de vente"));
    form->addRow(lp, _pvController);
    l->addLayout(form);

    // With equal prices there is no box: _caseGros stays null and _gros stays false, hence the
    // null checks where the box is updated.
    if (_e.prixGros != _e.prix) {
        _caseGros = new QCheckBox(QStringLiteral("Appliquer le prix de gros"));
        _caseGros->setObjectName(QStringLiteral("prixGros"));
        connect(_caseGros, &QCheckBox::toggled, this, [this](bool coche) {
            // toggled also fires when code changes the box, so a switch is made only when the box
            // and _gros disagree.
            if (coche != _gros) _togglePrice();
        });
        l->addWidget(_caseGros);
    }
    if (!_e.lots.isEmpty() && _e.enregistrerLot) {
        auto* ll = new QLabel(QStringLiteral("Lot à écouler"));
        _lot = new QComboBox;
        _lot->setObjectName(QStringLiteral("lot"));
        _lot->setAccessibleName(QStringLiteral("Lot à écouler"));
        ll->setBuddy(_lot);
        QFont petit = _lot->font();
        petit.setPointSizeF(petit.pointSizeF() * 0.9);
        _lot->setFont(petit);
        _lot->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        _lot->setMinimumContentsLength(24);
        // This entry carries no lot number, so valider hands over an empty lot and an empty date.
        _lot->addItem(QStringLiteral("Automatique (recommandé)"), QString());
        for (const QVariantMap& lot : _e.lots) {
            const QString num = lot.value("numero_lot").toString(), date = lot.value("date_expiration").toString();
            QString t = QStringLiteral("Lot ") + num;
            if (!date.isEmpty()) t += QStringLiteral(" — exp. ") + date;
            t += QStringLiteral(" (") + lot.value("restant").toString() + QLatin1Char(')');
            _lot->addItem(t, num);
        }
        l->addWidget(ll);
        l->addWidget(_lot);
    }

    auto* boutons = new QDialogButtonBox;
    auto* annuler = boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    annuler->setObjectName(QStringLiteral("annuler"));
    auto* ok = boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("valider"));
    ok->setDefault(true);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &ModifyProductDialog::valider);
    l->addWidget(boutons);
    connect(_qteController, &QLineEdit::textChanged, this, &ModifyProductDialog::verifierQuantite);
    // Runs last because it rewrites the fields and the box created above.
    _loadPreferences();
}

void ModifyProductDialog::_loadPreferences()
{
    const bool modeGros = prefs().texte(QStringLiteral("vente_gros_detail")) == QLatin1String("oui");
    // Filling in the opening quantity must not set off the stock check.
    QSignalBlocker b(_qteController);
    if (modeGros && _e.prixGros != _e.prix) {
        _gros = true;
        // The cart counts pieces and the field wholesale units: 24 pieces at 12 per unit open as
        // 2.0. Without a unit size above 0 the pieces are shown unchanged, which also avoids
        // dividing by zero.
        _qteController->setText(texteNombre(_e.parGros > 0 ? _e.quantite / _e.parGros : _e.quantite));
        _pvController->setText(texteNombre(_e.prixGros));
    } else {
        _gros = false;
        _qteController->setText(texteNombre(_e.quantite));
        _pvController->setText(texteNombre(_e.prix));
    }
    if (_caseGros) {
        QSignalBlocker bc(_caseGros);
        _caseGros->setChecked(_gros);
        _caseGros->setText(_gros ? QStringLiteral("Désactiver le prix de gros") : QStringLiteral("Appliquer le prix de gros"));
    }
}

// The typed quantity is kept while its unit changes: with parGros at 12, a 5 that stood for 5
// pieces now stands for 60. The stock check therefore has to run again at the end.
void ModifyProductDialog::_togglePrice()
{
    _gros = !_gros;
    _pvController->setText(texteNombre(_gros ? _e.prixGros : _e.prix));
    if (_caseGros) {
        QSignalBlocker bc(_caseGros);
        _caseGros->setChecked(_gros);
        _caseGros->setText(_gros ? QStringLiteral("Désactiver le prix de gros") : QStringLiteral("Appliquer le prix de gros"));
    }
    verifierQuantite();
}

// Services and other natures have no stock to exceed, and neither check applies a limit when
// selling without stock is allowed.
bool ModifyProductDialog::limiteStock() const { return _e.nature == QLatin1String("Produit") && !_e.sansStockPermis; }

void ModifyProductDialog::verifierQuantite()
{
    if (!limiteStock()) return;
    double v = modifLire(_qteController->text(), 0, true).valeur;
    if (_gros && _e.parGros > 0) v *= _e.parGros;
    // The stock figure leaves out what this line already holds, so those pieces are added back: 5
    // in stock and 2 in the cart allow up to 7.
    const double max = _e.stock + _e.quantite;
    if (v > max) {
        _erreur->setText(QStringLiteral("Quantité max: ") + texteNombre(max));
        _erreur->show();
    } else {
        _erreur->clear();
        _erreur->hide();
    }
}

void ModifyProductDialog::valider()
{
    const nombres::Saisie lq = modifLire(_qteController->text(), _e.quantite, true);
    const nombres::Saisie lr = modifLire(_remiseController->text(), _e.remise, false);
    const nombres::Saisie lp = modifLire(_pvController->text(), _e.prix, false);
    // A typing slip is refused with its reason, and the dialog keeps what was typed.
    const QString refus = !lq ? QStringLiteral("Quantité invalide : ") + lq.erreur
                        : !lr ? QStringLiteral("Remise : ") + lr.erreur
                        : !lp ? QStringLiteral("Prix de vente : ") + lp.erreur
                              : QString();
    // Only the first refusal is shown, in the order quantity, discount, price.
    if (!refus.isEmpty()) {
        _erreur->setText(refus);
        _erreur->show();
        return;
    }
    const double q = lq.valeur, r = lr.valeur, p = lp.valeur;
    if (limiteStock()) {
        // The conversion serves this comparison only. Typing 2 at 12 per unit is checked as 24
        // pieces, yet the callback receives 2 with gros set to true.
        const double pieces = _gros && _e.parGros > 0 ? q * _e.parGros : q;
        if (pieces > _e.stock + _e.quantite) {
            _erreur->setText(QStringLiteral("Quantité invalide"));
            _erreur->show();
            return;
        }
    }
    // A negative quantity, price or discount is no line the cart can hold.
    if (q < 0 || p < 0 || r < 0) {
        _erreur->setText(QStringLiteral("Quantité invalide"));
        _erreur->show();
        return;
    }
    const bool gros = _gros;
    if (_e.enregistrerLot) {
        const QString lot = _lot ? _lot->currentData().toString() : QString();
        QString date;
        for (const QVariantMap& l : _e.lots)
            if (l.value("numero_lot").toString() == lot && !lot.isEmpty()) {
                date = l.value("date_expiration").toString();
                break;
            }
        // The callback is copied and the results are already in locals, so nothing after accept()
        // reads the dialog, which code reacting to the close may have destroyed.
        auto rappel = _e.enregistrerLot;
        accept();
        rappel(q, r, p, gros, lot, date);
    } else {
        auto rappel = _e.enregistrer;
        accept();
        if (rappel) rappel(q, r, p, gros);
    }
}
}
