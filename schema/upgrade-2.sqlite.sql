-- Version 2 on SQLite, before upgrade-2.sql: the widened user names and the
-- exact result order (hundredths) need the tables made anew, as SQLite alters
-- no column type. Rows keep their keys; the indexes come back in upgrade-2.sql.

ALTER TABLE ApplDG RENAME TO ApplDG_v1;
CREATE TABLE ApplDG (
  DGKey INTEGER,
  DGUserName VARCHAR(64),
  DGFormName VARCHAR(20),
  DGGrid VARCHAR(20),
  DGField VARCHAR(25),
  DGShow INTEGER,
  DGColumn INTEGER,
  DGSize INTEGER,
  DGTitle VARCHAR(20),
  DGTitleAlignment VARCHAR(15),
  DGZDeleteFlag BOOLEAN,
  DGZRowInsert TIMESTAMP,
  DGZRowUpdate TIMESTAMP,
  DGZRowUpdateCnt INTEGER,
  DGZUserString VARCHAR(8),
  ApplDGRowID @AUTOKEY@
);
INSERT INTO ApplDG (DGKey, DGUserName, DGFormName, DGGrid, DGField, DGShow, DGColumn, DGSize, DGTitle, DGTitleAlignment, DGZDeleteFlag, DGZRowInsert, DGZRowUpdate, DGZRowUpdateCnt, DGZUserString, ApplDGRowID)
  SELECT DGKey, DGUserName, DGFormName, DGGrid, DGField, DGShow, DGColumn, DGSize, DGTitle, DGTitleAlignment, DGZDeleteFlag, DGZRowInsert, DGZRowUpdate, DGZRowUpdateCnt, DGZUserString, ApplDGRowID FROM ApplDG_v1;
DROP TABLE ApplDG_v1;

ALTER TABLE printctrl RENAME TO printctrl_v1;
CREATE TABLE printctrl (
  PrintCtrlID INTEGER,
  PrintCtrlUserName VARCHAR(64),
  PrintCtrlReportName VARCHAR(75),
  PrintCtrlPrinterName VARCHAR(75),
  PrintCtrlCopies INTEGER,
  PrintCtrlDocIdent VARCHAR(50),
  PrintCtrlBin INTEGER,
  PrintCtrlZDeleteFlag BOOLEAN,
  PrintCtrlZRowInsert TIMESTAMP,
  PrintCtrlZRowUpdate TIMESTAMP,
  PrintCtrlZRowUpdateCnt INTEGER,
  PrintCtrlZUserString VARCHAR(8),
  PrintCtrlRowID @AUTOKEY@
);
INSERT INTO printctrl (PrintCtrlID, PrintCtrlUserName, PrintCtrlReportName, PrintCtrlPrinterName, PrintCtrlCopies, PrintCtrlDocIdent, PrintCtrlBin, PrintCtrlZDeleteFlag, PrintCtrlZRowInsert, PrintCtrlZRowUpdate, PrintCtrlZRowUpdateCnt, PrintCtrlZUserString, PrintCtrlRowID)
  SELECT PrintCtrlID, PrintCtrlUserName, PrintCtrlReportName, PrintCtrlPrinterName, PrintCtrlCopies, PrintCtrlDocIdent, PrintCtrlBin, PrintCtrlZDeleteFlag, PrintCtrlZRowInsert, PrintCtrlZRowUpdate, PrintCtrlZRowUpdateCnt, PrintCtrlZUserString, PrintCtrlRowID FROM printctrl_v1;
DROP TABLE printctrl_v1;

ALTER TABLE umNames RENAME TO umNames_v1;
CREATE TABLE umNames (
  umNamesName VARCHAR(64)
);
INSERT INTO umNames (umNamesName)
  SELECT umNamesName FROM umNames_v1;
DROP TABLE umNames_v1;

ALTER TABLE LabsChem RENAME TO LabsChem_v1;
CREATE TABLE LabsChem (
  Customer_code VARCHAR(12),
  LabNo VARCHAR(14),
  Test_Order HUNDREDTHS,
  Test_code VARCHAR(12),
  Test_desc VARCHAR(35),
  Price MONEY4,
  Results VARCHAR(12),
  Test_Date DATE,
  Tech VARCHAR(7),
  Price_1 MONEY4,
  Price_2 MONEY4,
  Price_3 MONEY4,
  Price_4 MONEY4,
  Price_5 MONEY4,
  Method VARCHAR(15),
  Units VARCHAR(20),
  Limits VARCHAR(15),
  StateCode VARCHAR(4),
  LabID VARCHAR(20),
  LabsChemZDeleteFlag BOOLEAN,
  LabsChemZRowInsert TIMESTAMP,
  LabsChemZRowUpdate TIMESTAMP,
  LabsChemZRowUpdateCnt INTEGER,
  LabsChemZUserString VARCHAR(12),
  Certified VARCHAR(4),
  Accepted VARCHAR(1),
  AnalysisTime VARCHAR(12),
  Qualifier VARCHAR(3),
  DetLimit VARCHAR(12),
  Tech2 VARCHAR(7),
  DTTM1 TIMESTAMP,
  DTTM2 TIMESTAMP,
  LabsChemRowID @AUTOKEY@
);
INSERT INTO LabsChem (Customer_code, LabNo, Test_Order, Test_code, Test_desc, Price, Results, Test_Date, Tech, Price_1, Price_2, Price_3, Price_4, Price_5, Method, Units, Limits, StateCode, LabID, LabsChemZDeleteFlag, LabsChemZRowInsert, LabsChemZRowUpdate, LabsChemZRowUpdateCnt, LabsChemZUserString, Certified, Accepted, AnalysisTime, Qualifier, DetLimit, Tech2, DTTM1, DTTM2, LabsChemRowID)
  SELECT Customer_code, LabNo, CASE WHEN typeof(Test_Order) = 'real' THEN CAST(round(Test_Order * 100) AS INTEGER) ELSE Test_Order END, Test_code, Test_desc, Price, Results, Test_Date, Tech, Price_1, Price_2, Price_3, Price_4, Price_5, Method, Units, Limits, StateCode, LabID, LabsChemZDeleteFlag, LabsChemZRowInsert, LabsChemZRowUpdate, LabsChemZRowUpdateCnt, LabsChemZUserString, Certified, Accepted, AnalysisTime, Qualifier, DetLimit, Tech2, DTTM1, DTTM2, LabsChemRowID FROM LabsChem_v1;
DROP TABLE LabsChem_v1;
