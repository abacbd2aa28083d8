SELECT c.numero_caixa, COALESCE(c.data_abate, c.data_producao) AS data_producao,
       to_char(c.data_etiqueta, 'DD/MM/YYYY HH24:MI:SS') AS data_etiqueta,
       NULLIF(CONCAT(l.numero_lote, ' - ', l.descricao), '') AS numero_lote,
       NULLIF(substr(CONCAT(p.codigo_produto, ' - ', p.descricao), 1, 200), '') AS descricao,
       c.peso + c.tara AS peso_bruto, c.peso AS peso_liquido,
       CASE WHEN c.segunda_via = 1 THEN '2a VIA' END AS segunda_via,
       e.descricao AS endereco, cm.descricao AS camara
  FROM korva_pcp.caixa c
  LEFT JOIN korva_pcp.lote l ON l.id_lote = c.id_lote
  LEFT JOIN korva_ven.produto p ON p.id_produto = c.id_produto
  LEFT JOIN korva_mat.endereco e ON e.id_endereco = c.id_endereco
  LEFT JOIN korva_mat.camara cm ON cm.id_camara = c.id_camara
 WHERE c.numero_caixa = $1
