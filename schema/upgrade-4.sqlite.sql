-- Version 4 on SQLite, before upgrade-4.sql, routes: a customer's Route takes a whole
-- route name (the table made anew, as SQLite alters no column type; its index comes
-- back below); a route's duplicate notes rows become one, their notes joined in row order.
ALTER TABLE Customer RENAME TO Customer_v3;
CREATE TABLE Customer (
  Customer_code VARCHAR(12) NOT NULL PRIMARY KEY,
  County VARCHAR(11),
  Route VARCHAR(25),
  Location VARCHAR(39),
  Sequence VARCHAR(4),
  ID VARCHAR(12),
  WSName VARCHAR(50),
  Cc_OSHD VARCHAR(3),
  Po VARCHAR(15),
  Cust_Cat VARCHAR(1),
  CCRpt VARCHAR(2),
  Type_of_Sample VARCHAR(11),
  Test VARCHAR(11),
  Price MONEY4,
  Billing_Type VARCHAR(5),
  Customer_Type VARCHAR(2),
  Invoice_nox VARCHAR(2),
  Report_nox VARCHAR(2),
  Next_inorganic_due_inlast DATE,
  Next_organic_due_orlast DATE,
  Next_radiological_due_rad DATE,
  Next_Volatile_Organic DATE,
  Water_System_Sources VARCHAR(30),
  Statecode VARCHAR(1)
);
INSERT INTO Customer (Customer_code, County, Route, Location, Sequence, ID, WSName, Cc_OSHD, Po, Cust_Cat, CCRpt, Type_of_Sample, Test, Price, Billing_Type, Customer_Type, Invoice_nox, Report_nox, Next_inorganic_due_inlast, Next_organic_due_orlast, Next_radiological_due_rad, Next_Volatile_Organic, Water_System_Sources, Statecode)
  SELECT Customer_code, County, Route, Location, Sequence, ID, WSName, Cc_OSHD, Po, Cust_Cat, CCRpt, Type_of_Sample, Test, Price, Billing_Type, Customer_Type, Invoice_nox, Report_nox, Next_inorganic_due_inlast, Next_organic_due_orlast, Next_radiological_due_rad, Next_Volatile_Organic, Water_System_Sources, Statecode FROM Customer_v3;
DROP TABLE Customer_v3;
CREATE INDEX IF NOT EXISTS customer_code_ci ON Customer (@FOLD@(Customer_code));

UPDATE routen SET Route_notes = (SELECT group_concat(Route_notes, char(10)) FROM
                                   (SELECT d.Route_notes FROM routen d WHERE d.Route_name = routen.Route_name
                                    AND COALESCE(d.Route_notes, '') <> '' ORDER BY d.RouteNRowID))
  WHERE RouteNRowID IN (SELECT min(RouteNRowID) FROM routen GROUP BY Route_name HAVING count(*) > 1);
DELETE FROM routen WHERE Route_name IS NOT NULL
  AND RouteNRowID NOT IN (SELECT min(RouteNRowID) FROM routen GROUP BY Route_name);
