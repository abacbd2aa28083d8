BEGIN
  pkg.p(:a, 'x' || sysdate);
  NULL;
  DELETE s.u WHERE t_id IN (SELECT id FROM s.t);
END;
/
SET ROLE r IDENTIFIED BY "p w";
COMMIT WORK;
