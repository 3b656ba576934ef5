/*
 * Builds the cart button with its count badge, the dialog that confirms a deletion, and the bottom
 * sheet that lists the cart's lines with a total per currency. The sheet works on its own copy of
 * the lines, and table row r always shows entry r of `_lignes`, which the clicks, the button and
 * the Delete key rely on. It deletes nothing from the cart: it emits `suppressionDemandee`, and
 * `retirerLigne` then takes the line out of the copy and redraws both table and totals.
 */
#include "ventes/panier_feuille.h"
#include "components/vider_disposition.h"

#include "components/icone.h"
#include "services/nombres.h"
#include "ventes/panier.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace zolt {

// The button is returned without a parent, so the caller must place or own it. The badge handed
// back through the reference is the button's child and dies with it. It stays hidden until
// `montrerNombrePanier` gets a count above 0.
QToolButton* boutonPanier(QLabel*& badge)
{
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("boutonPanier"));
    b->setAccessibleName(QStringLiteral("Panier"));
    b->setToolTip(QStringLiteral("Panier"));
    b->setAutoRaise(true);
    b->setIconSize(QSize(26, 26));
    b->setFixedSize(44, 44);
    poserIcone(b, QStringLiteral("shopping_cart"), Qt::white);
    badge = new QLabel(b);
    badge->setObjectName(QStringLiteral("badgePanier"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:#D32F2F;color:white;border-radius:9px;font-size:11px;font-weight:bold;"));
    // A child is clipped to its parent, so the badge has to fit in the 44-pixel button: its right
    // edge falls at 24 + 18 = 42.
    badge->setGeometry(24, 2, 18, 18);
    badge->hide();
    return b;
}

void montrerNombrePanier(QToolButton* bouton, QLabel* badge, int nombre)
{
    badge->setText(QString::number(nombre));
    badge->setVisible(nombre > 0);
    // The count is also set as the button's description, for screen readers, and is kept up to
    // date at 0 when the badge is hidden.
    bouton->setAccessibleDescription(QString::number(nombre));
}

// Gives true only when "Supprimer" is pressed; closing the dialog with Escape counts as a refusal.
// The product name is taken by value because the coroutine outlives the call that started it.
QCoro::Task<bool> confirmerSuppressionLigne(QWidget* ecran, QString produit)
{
    // The dialog belongs to the screen's window, which can be destroyed during the wait. The
    // guarded pointer then becomes null, and the `deleteLater` below is skipped.
    QPointer<QDialog> d = new QDialog(ecran ? ecran->window() : nullptr);
    d->setObjectName(QStringLiteral("confirmerSuppression"));
    d->setWindowTitle(QStringLiteral("Confirmer suppression"));
    d->setAccessibleName(QStringLiteral("Confirmer suppression"));
    auto* l = new QVBoxLayout(d);
    auto* titre = new QLabel(QStringLiteral("Confirmer suppression"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    l->addWidget(titre);
    auto* texte = new QLabel(QStringLiteral("Supprimer \"") + produit + QStringLiteral("\" ?"));
    texte->setObjectName(QStringLiteral("texteSuppression"));
    texte->setWordWrap(true);
    l->addWidget(texte);
    auto* rang = new QHBoxLayout;
    rang->addStretch();
    auto* non = new QPushButton(QStringLiteral("Annuler"));
    non->setObjectName(QStringLiteral("annuler"));
    auto* oui = new QPushButton(QStringLiteral("Supprimer"));
    oui->setObjectName(QStringLiteral("supprimer"));
    oui->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#C62828;padding:4px 14px;}"));
    QObject::connect(non, &QPushButton::clicked, d, &QDialog::reject);
    QObject::connect(oui, &QPushButton::clicked, d, &QDialog::accept);
    rang->addWidget(non);
    rang->addWidget(oui);
    l->addLayout(rang);
    d->setWindowModality(Qt::WindowModal);
    // `open` returns at once, and no event runs before the wait on `finished` begins, so the
    // answer cannot be missed.
    d->open();
    const int r = co_await qCoro(d.data(), &QDialog::finished);
    if (d) d->deleteLater();
    co_return r == QDialog::Accepted;
}

FeuillePanier::FeuillePanier(QWidget* ecran, QList<QVariantMap> lignes, bool totalAvecTaxes)
    : FeuilleBas(ecran, 0.8, QStringLiteral("feuillePanier")), _lignes(std::move(lignes)), _avecTaxes(totalAvecTaxes)
{
    for (QVariantMap& l : _lignes)
        for (const char* c : {"qte", "pv", "pa", "tva", "remise"}) l.insert(QString::fromLatin1(c), Panier::nombre(l.value(c)));
    auto* l = new QVBoxLayout(panneau());
    l->setContentsMargins(16, 12, 16, 16);
    auto* entete = new QHBoxLayout;
    auto* titre = new QLabel(QStringLiteral("Liste des Articles"));
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setStyleSheet(QStringLiteral("font-size:20px;font-weight:bold;"));
    entete->addWidget(titre, 1);
    auto* fermerBtn = new QToolButton;
    fermerBtn->setObjectName(QStringLiteral("fermerPanier"));
    fermerBtn->setAccessibleName(QStringLiteral("Fermer"));
    fermerBtn->setToolTip(QStringLiteral("Fermer"));
    fermerBtn->setAutoRaise(true);
    poserIcone(fermerBtn, QStringLiteral("close"));
    connect(fermerBtn, &QToolButton::clicked, this, &FeuilleBas::fermer);
    entete->addWidget(fermerBtn);
    l->addLayout(entete);

    _table = new QTableWidget(0, 5);
    _table->setObjectName(QStringLiteral("tableArticles"));
    _table->setAccessibleName(QStringLiteral("Liste des Articles"));
    _table->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Article"), QStringLiteral("Qté"), QStringLiteral("P.U"),
                                       QStringLiteral("Total")});
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    _table->setColumnWidth(0, 44);
    // The article name takes the width left over by the fixed icon column and the three number
    // columns, which fit their contents.
    _table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    _table->horizontalHeader()->setMinimumSectionSize(44);
    for (int c = 2; c < 5; ++c) _table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The icon cell asks for the deletion and the name cell hands over the barcode and closes the
    // sheet; a click on a number only selects the row.
    connect(_table, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (r < 0 || r >= _lignes.size()) return;
        if (c == 0) demanderSuppression(r);
        if (c == 1) {
            // Copied before the signal, so the text stays valid even if a receiver changes
            // `_lignes`.
            const QString bc = _lignes.at(r).value("barcode").toString();
            emit codeChoisi(bc);
            fermer();
        }
    });
    l->addWidget(_table, 1);

    _supprimer = new QPushButton(QStringLiteral("Supprimer la ligne"));
    _supprimer->setObjectName(QStringLiteral("supprimerLigne"));
    poserIcone(_supprimer, QStringLiteral("delete"), QColor("#C62828"));
    // `currentRow` is -1 when no row is current; the range check in `demanderSuppression` stops
    // that case.
    connect(_supprimer, &QPushButton::clicked, this, [this] { demanderSuppression(_table->currentRow()); });
    l->addWidget(_supprimer, 0, Qt::AlignRight);

    auto* boite = new QFrame;
    boite->setObjectName(QStringLiteral("totalGeneral"));
    // The background is tied to the object name because `QLabel` derives from `QFrame`: a bare
    // `QFrame` rule would style the labels inside too.
    boite->setStyleSheet(QStringLiteral("QFrame#totalGeneral{background:#E3F2FD;border-radius:8px;} QLabel{color:#0D1B2A;}"));
    auto* lb = new QVBoxLayout(boite);
    auto* tg = new QLabel(QStringLiteral("TOTAL GÉNÉRAL"));
    tg->setStyleSheet(QStringLiteral("font-weight:bold;"));
    lb->addWidget(tg);
    _totaux = new QVBoxLayout;
    lb->addLayout(_totaux);
    l->addWidget(boite);
    // Comes last, since it uses the table, the delete button and the totals layout created above.
    redessiner();
}

void FeuillePanier::demanderSuppression(int r)
{
    if (r < 0 || r >= _lignes.size()) return;
    emit suppressionDemandee(_lignes.at(r));
}

void FeuillePanier::keyPressEvent(QKeyEvent* e)
{
    // Delete is consumed here and acts on the current row; every other key is left to the base
    // sheet.
    if (e->key() == Qt::Key_Delete) {
        demanderSuppression(_table->currentRow());
        return;
    }
    FeuilleBas::keyPressEvent(e);
}

void FeuillePanier::retirerLigne(const QVariant& id)
{
    // Identifiers are compared as text, so a line whose id is the number 12 is found by "12" as
    // well. An unknown id leaves the lines as they are.
    _lignes.erase(std::remove_if(_lignes.begin(), _lignes.end(), [&](const QVariantMap& l) { return l.value("id").toString() == id.toString(); }),
                  _lignes.end());
    redessiner();
}

QStringList FeuillePanier::textesTotaux() const
{
    QStringList t;
    // Finds the amounts by the object name that `redessiner` gives them, so the two must keep the
    // same name. An amount with a currency reads as the code, a space and the figure; the "0.00"
    // of an empty cart has no accessible name and stands alone.
    for (QLabel* l : panneau()->findChildren<QLabel*>(QStringLiteral("totalDevise")))
        t << (l->accessibleName().isEmpty() ? l->text() : l->accessibleName() + QLatin1Char(' ') + l->text());
    return t;
}

void FeuillePanier::redessiner()
{
    // The rows must exist before `setItem` is called on them. Items replaced in rows that remain
    // are deleted by the table.
    _table->setRowCount(int(_lignes.size()));
    // Keeps the currencies in the order in which the lines first show them, as a `QHash` has no
    // stable order to draw from.
    QStringList ordre;
    QHash<QString, double> sommes;
    for (int r = 0; r < _lignes.size(); ++r) {
        const QVariantMap& l = _lignes.at(r);
        auto* sup = new QTableWidgetItem(icone(QStringLiteral("delete"), QColor("#C62828")), QString());
        sup->setToolTip(QStringLiteral("Supprimer"));
        // Said with the product it takes out of the cart, as each row's first cell.
        sup->setData(Qt::AccessibleTextRole, (QStringLiteral("Supprimer ") + l.value("produit").toString()).trimmed());
        _table->setItem(r, 0, sup);
        auto* nom = new QTableWidgetItem(l.value("produit").toString());
        nom->setForeground(QColor("#1565C0"));
        _table->setItem(r, 1, nom);
        const double q = l.value("qte").toDouble(), pv = l.value("pv").toDouble();
        // The Total column is quantity times unit price whatever `_avecTaxes` says: 2.5 at 1200
        // shows 2.500, 1200.00 and 3000.00.
        const QStringList nombresTexte{QString::number(q, 'f', 3), QString::number(pv, 'f', 2), QString::number(q * pv, 'f', 2)};
        for (int c = 0; c < 3; ++c) {
            auto* it = new QTableWidgetItem(nombresTexte.at(c));
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            _table->setItem(r, c + 2, it);
        }
        const QString devise = l.value("devise").toString();
        if (!ordre.contains(devise)) ordre << devise;
        // With taxes, a line of `tot_pv` 3000, `tva` 480 and `remise` 100 adds 3380 to its
        // currency; without, the same line adds only quantity times price. A currency seen for the
        // first time starts from 0.
        sommes[devise] += _avecTaxes ? Panier::nombre(l.value("tot_pv")) + l.value("tva").toDouble() - l.value("remise").toDouble() : q * pv;
    }
    // Gives the delete button and the Delete key a row to act on when none is current; an existing
    // choice is kept.
    if (_table->currentRow() < 0 && !_lignes.isEmpty()) _table->selectRow(0);
    _supprimer->setEnabled(!_lignes.isEmpty());
    // The previous totals are taken out first, otherwise each redraw would add its rows below the
    // old ones.
    viderDisposition(_totaux);
    if (_lignes.isEmpty()) {
        auto* z = new QLabel(QStringLiteral("0.00"));
        z->setObjectName(QStringLiteral("totalDevise"));
        z->setStyleSheet(QStringLiteral("font-weight:bold;"));
        _totaux->addWidget(z);
        return;
    }
    for (const QString& d : ordre) {
        auto* rang = new QHBoxLayout;
        // Lines without a currency are summed together under a dash.
        auto* code = new QLabel(d.isEmpty() ? QStringLiteral("—") : d);
        code->setStyleSheet(QStringLiteral("color:#607D8B;"));
        auto* montant = new QLabel(nombres::montantDeuxDecimales(sommes.value(d)));
        montant->setStyleSheet(QStringLiteral("font-weight:bold;"));
        code->setObjectName(QStringLiteral("codeDevise"));
        montant->setObjectName(QStringLiteral("totalDevise"));
        // Ties the amount to its currency for screen readers, and supplies the code that
        // `textesTotaux` puts before the figure.
        montant->setAccessibleName(code->text());
        rang->addWidget(code);
        rang->addStretch();
        rang->addWidget(montant);
        _totaux->addLayout(rang);
    }
}
}
