#pragma once
// The lookup data module: queries that other windows fill and open (the
// find-labs search, the PDF-form definitions) and a scratch query.
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QObject>

class TdmxLookup : public QObject {
    Q_OBJECT
public:
    explicit TdmxLookup(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TdmxLookup() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);

    // Components, in creation order.
    data::QueryDataset *qLabLookup_;
    data::DataSource *dsLabLookup_;
    data::QueryDataset *qPDFs_;  // every row and column of table pdf
    data::QueryDataset *q1_;

    // Persistent fields of qPDFs_, in the table's column order.
    data::Field *qPDFs_PdfID;
    data::Field *qPDFs_PdfDocName;
    data::Field *qPDFs_PdfFileName;
    data::Field *qPDFs_PdfConversion;
    data::Field *qPDFs_PDFConversionTrucks;
    data::Field *qPDFs_PDFState;
    data::Field *qPDFs_PdfCharge;
    data::Field *qPDFs_PDFCheckedValue;
    data::Field *qPDFs_PdfStates;
    data::Field *qPDFs_PdfTranslate;
    data::Field *qPDFs_PdfZDeleteFlag;
    data::Field *qPDFs_PdfZrowinsert;
    data::Field *qPDFs_PdfZRowUpdate;
    data::Field *qPDFs_PDFZRowUpdateCnt;
    data::Field *qPDFs_PdfzUserstr;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TdmxLookup *dmxLookup;
