-- Insert
insert into "app"."Orders" ("ID","Name","Placed At") 
  values (1,'O''Brien',TIMESTAMP_FORMAT('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS')) ;
insert into "app"."Orders" ("ID","Name","Placed At") 
  values (2,'',null) ;
-- Update
update "app"."Orders" set "Name"='O''Brien',"Placed At"=TIMESTAMP_FORMAT('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS')
where "ID"=1 ;
update "app"."Orders" set "Name"='',"Placed At"=null
where "ID"=2 ;
-- Upsert
MERGE INTO "app"."Orders" AS tab
USING (VALUES
	(1,'O''Brien',TIMESTAMP_FORMAT('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS'))
) AS merge ("ID","Name","Placed At")
ON tab."ID" = merge."ID"
WHEN MATCHED THEN
	UPDATE SET tab."ID"=merge."ID",tab."Name"=merge."Name",tab."Placed At"=merge."Placed At"
WHEN NOT MATCHED THEN
	INSERT ("ID","Name","Placed At")
	VALUES (merge."ID",merge."Name",merge."Placed At");
MERGE INTO "app"."Orders" AS tab
USING (VALUES
	(2,'',null)
) AS merge ("ID","Name","Placed At")
ON tab."ID" = merge."ID"
WHEN MATCHED THEN
	UPDATE SET tab."ID"=merge."ID",tab."Name"=merge."Name",tab."Placed At"=merge."Placed At"
WHEN NOT MATCHED THEN
	INSERT ("ID","Name","Placed At")
	VALUES (merge."ID",merge."Name",merge."Placed At");
-- Replace
delete from "app"."Orders";
insert into "app"."Orders" ("ID","Name","Placed At") 
  values (1,'O''Brien',TIMESTAMP_FORMAT('2024-05-01 13:45:00','YYYY-MM-DD HH24:MI:SS')) ;
insert into "app"."Orders" ("ID","Name","Placed At") 
  values (2,'',null) ;
