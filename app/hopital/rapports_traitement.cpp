// The treatment detail and the prescription of a bed's open care lines.
#include "hopital/hopital_commun.h"
#include "hopital/pdf_hopital.h"
#include "hopital/sejour_hopital.h"
#include "services/database_service.h"

namespace zolt::hopital {

namespace {
// Supplies the rows of both documents, so the treatment detail and the prescription list the same
// care. A row counts as open only while status and etat both read 'no'. Merchant, branch, room and
// bed are tested together, so an equal bed code in another room stays out. Ordering by id keeps
// the row numbers the same from one printing to the next.
Lignes soinsOuverts(const LitOccupe& lit)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM soins WHERE status = 'no' AND etat = 'no' AND idm = ? AND id_suc = ? AND codechambre = ? "
                                         "AND codelit = ? ORDER BY id"),
                          {pref(QStringLiteral("idm"), {}), pref(QStringLiteral("idsuc"), {}), lit.codeChambre, lit.codeLit});
}

// Gives the patient's row, or an empty map when the bed's patient is not found in this merchant
// and branch: value(0) on an empty result returns a default map. The callers test for that before
// they start a page.
QVariantMap patientDuLit(const LitOccupe& lit)
{
    return bdd().rawQuery(QStringLiteral("SELECT nom, prenom, date_naissance, genre FROM patients WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                          {lit.idPatient, pref(QStringLiteral("idm"), {}), pref(QStringLiteral("idsuc"), {})})
        .value(0);
}

// A column that is absent or NULL reads as an empty string, so the printed line keeps its label
// and shows nothing after it.
QString texte(const QVariantMap& r, const char* c) { return r.value(QString::fromLatin1(c)).toString(); }

void identitePatient(DocumentPdf& doc, const QVariantMap& p)
{
    doc.texte(QStringLiteral("Patient(e) : ") + texte(p, "nom") + QStringLiteral(" ") + texte(p, "prenom"));
    doc.texte(QStringLiteral("Date de naissance : ") + texte(p, "date_naissance"));
    doc.texte(QStringLiteral("Genre : ") + texte(p, "genre"));
    doc.espace(10);
}

QString description(const QVariantMap& s)
{
    return texte(s, "description") + QStringLiteral("\n") + texte(s, "forme_pharmac") + QStringLiteral("\n") + texte(s, "dosage");
}
}

// Returns an empty array when the patient is unknown, so a caller must test the result before
// printing it. A known patient without open care still gives a document, with no care rows passed
// to the table.
QByteArray detailTraitement(const LitOccupe& lit, const QDateTime& maintenant)
{
    const QVariantMap p = patientDuLit(lit);
    if (p.isEmpty()) return {};
    DocumentPdf doc;
    enteteDocument(doc, QStringLiteral("Détail de traitement et prise en charge"), maintenant.toString(QStringLiteral("yyyy-MM-dd H:m:s")));
    identitePatient(doc, p);
    QList<QStringList> lignes;
    // The number is taken before the row is appended: the first row sees a size of 0 and prints 1.
    // Its seven cells follow the order of the seven columns below.
    for (const auto& s : soinsOuverts(lit))
        lignes << QStringList{QString::number(lignes.size() + 1), description(s), texte(s, "quantite"), texte(s, "heures"),
                              texte(s, "duree") + QStringLiteral(" jour(s)\ndu ") + texte(s, "date_debut") + QStringLiteral("\nau") + texte(s, "date_fin"),
                              texte(s, "medecin"), texte(s, "frequence")};
    tableauRegle(doc,
                 {{QStringLiteral("#"), 1}, {QStringLiteral("Description"), 3}, {QStringLiteral("Qté"), 1}, {QStringLiteral("Heures"), 2},
                  {QStringLiteral("Durée"), 3}, {QStringLiteral("Infirmier"), 3}, {QStringLiteral("Posologie"), 3}},
                 lignes, 9);
    return doc.construire(QStringLiteral("Détail Traitement"));
}

// The doctor comes from iuMedecin, not from the care lines: every open line of the bed is listed,
// whoever is named on it. Either person missing gives an empty array, because the page needs both
// identities and repeats the doctor's name under the signature.
QByteArray ordonnance(const LitOccupe& lit, const QString& iuMedecin, const QDateTime& maintenant)
{
    const QVariantMap p = patientDuLit(lit);
    const QVariantMap m = bdd().rawQuery(QStringLiteral("SELECT nom, prenom, specialisation, email FROM medecins WHERE iu = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                         {iuMedecin, pref(QStringLiteral("idm"), {}), pref(QStringLiteral("idsuc"), {})})
                              .value(0);
    if (p.isEmpty() || m.isEmpty()) return {};
    const QString medecin = texte(m, "nom") + QStringLiteral(" ") + texte(m, "prenom");
    DocumentPdf doc;
    enteteDocument(doc, QStringLiteral("Ordonnance Médicale"), maintenant.toString(QStringLiteral("yyyy-MM-dd H:m:s")));
    doc.texte(QStringLiteral("Médecin: ") + medecin);
    doc.texte(QStringLiteral("Spécialisation médecin: ") + texte(m, "specialisation"));
    doc.texte(QStringLiteral("Email médecin: ") + texte(m, "email"));
    doc.separateur();
    identitePatient(doc, p);
    QList<QStringList> lignes;
    for (const auto& s : soinsOuverts(lit))
        lignes << QStringList{QString::number(lignes.size() + 1), description(s), texte(s, "quantite"), texte(s, "frequence")};
    tableauRegle(doc, {{QStringLiteral("#"), 2}, {QStringLiteral("Description"), 4}, {QStringLiteral("Qté"), 2}, {QStringLiteral("Posologie"), 4}}, lignes, 10);
    doc.espace(10);
    doc.texte(QStringLiteral("Signature du Médecin"), {15, false, Qt::AlignHCenter});
    doc.texte(medecin, {15, false, Qt::AlignHCenter});
    doc.espace(20);
    piedZolt(doc);
    return doc.construire(QStringLiteral("Ordonnance"));
}

// Each pair holds the name to show first and the doctor's iu second, the value ordonnance expects
// as iuMedecin. Only rows with status 0 are taken, in no stated order.
QList<QPair<QString, QString>> medecinsActifs()
{
    QList<QPair<QString, QString>> l;
    for (const auto& m : bdd().rawQuery(QStringLiteral("SELECT nom, prenom, iu FROM medecins WHERE idm = ? AND id_suc = ? AND status = 0"), {idm(), idsuc()}))
        l << qMakePair(texte(m, "nom") + QStringLiteral(" ") + texte(m, "prenom"), texte(m, "iu"));
    return l;
}
}
