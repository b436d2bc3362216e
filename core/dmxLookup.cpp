/*
 * Builds the lookup module's three query datasets on one database connection, each owned as a Qt
 * child of the module, and clears the global pointer when that instance is destroyed. Only qPDFs_
 * gets its SQL and persistent fields here; qLabLookup_ and q1_ are created without SQL.
 * setConnection later moves every directly owned query to another database.
 */
#include "core/dmxLookup.h"

TdmxLookup *dmxLookup = nullptr;

TdmxLookup::TdmxLookup(data::Db *db, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmxLookup"));
    using data::ColType;

    qLabLookup_ = new data::QueryDataset(db, QStringLiteral("qLabLookup_"), this);
    dsLabLookup_ = new data::DataSource(qLabLookup_, QStringLiteral("dsLabLookup_"), this);

    qPDFs_ = new data::QueryDataset(db, QStringLiteral("qPDFs_"), this);
    qPDFs_->setSql(QStringLiteral("SELECT * FROM pdf"));
    // Adds one persistent field to qPDFs_ and returns its address; size stays 0 for types that
    // take no length.
    auto field = [this](const char *name, ColType type, int size = 0) {
        return &qPDFs_->addField({QString::fromLatin1(name), type, size});
    };
    qPDFs_PdfID = field("PdfID", ColType::Integer);
    qPDFs_PdfDocName = field("PdfDocName", ColType::Text, 60);
    qPDFs_PdfFileName = field("PdfFileName", ColType::Text, 256);
    qPDFs_PdfConversion = field("PdfConversion", ColType::Memo);
    qPDFs_PDFConversionTrucks = field("PDFConversionTrucks", ColType::Memo);
    qPDFs_PDFState = field("PDFState", ColType::Text, 2);
    qPDFs_PdfCharge = field("PdfCharge", ColType::Money);
    qPDFs_PDFCheckedValue = field("PDFCheckedValue", ColType::Text, 10);
    qPDFs_PdfStates = field("PdfStates", ColType::Memo);
    qPDFs_PdfTranslate = field("PdfTranslate", ColType::Memo);
    qPDFs_PdfZDeleteFlag = field("PdfZDeleteFlag", ColType::Boolean);
    qPDFs_PdfZrowinsert = field("PdfZrowinsert", ColType::DateTime);
    qPDFs_PdfZRowUpdate = field("PdfZRowUpdate", ColType::DateTime);
    qPDFs_PDFZRowUpdateCnt = field("PDFZRowUpdateCnt", ColType::Integer);
    qPDFs_PdfzUserstr = field("PdfzUserstr", ColType::Text, 8);

    q1_ = new data::QueryDataset(db, QStringLiteral("q1_"), this);
}

TdmxLookup::~TdmxLookup()
{
    // The global is cleared only while it still points here, so destroying a second instance
    // leaves it set.
    if (dmxLookup == this) dmxLookup = nullptr;
}

void TdmxLookup::setConnection(data::Db *db)
{
    // Each query is closed before its database changes, so none stays open on the old connection.
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
}
