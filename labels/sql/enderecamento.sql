SELECT e.data data_entrada,
       e.data_saida,
       nvl(c.descricao, ce.descricao) descricao_camara,
       nvl(ea.descricao, el.descricao) descricao_endereco,
       e.usuario
  FROM korva_pcp.enderecamento_caixa e,
       korva_mat.endereco_almoxarifado ea,
       korva_mat.camara ce,
       korva_mat.camara c,
       korva_pcp.lote_entrada l,
       korva_mat.endereco_almoxarifado el
 WHERE e.id_lote_entrada = :id_lote_entrada
   AND e.id_endereco_almoxarifado = ea.id_endereco_almoxarifado(+)
   AND ce.id_camara(+) = ea.id_camara
   AND e.id_camara = c.id_camara(+)
   AND l.id_lote_entrada = e.id_lote_entrada
   AND l.id_endereco_almoxarifado = el.id_endereco_almoxarifado(+)
 ORDER BY e.data
