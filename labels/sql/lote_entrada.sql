SELECT TMP.*, DA.SIGLA
  FROM (SELECT l.numero_caixa,
               nvl(l.data_abate, l.data_producao) DATA_PRODUCAO,
               to_char(nvl(l.Data_Etiqueta, i.data_etiqueta), 'DD/MM/YYYY HH24:MI:SS') data_etiqueta,
               pl.numero_lote || ' - ' || pl.descricao numero_lote,
               l.data_validade,
               l.quantidade,
               l.tara_total,
               substr(p.codigo_produto || ' - ' || p.descricao, 1, 200) descricao,
               l.peso + l.tara_total PESO_BRUTO,
               l.peso PESO_LIQUIDO,
               decode(l.segunda_via, 1, '2ª VIA', '') SEGUNDA_VIA,
               l.sequencial_produto,
               m.codigo_almoxarifado,
               l.id_pallet,
               e.descricao endereco,
               c.descricao camara,
               l.usuario_cancelamento,
               l.data_cancelamento,
               r.data_recepcao,
               r.id_recepcao_produto,
               r.numero_nota_entrada nota_recepcao,
               ent.codigo_entidade || ' - ' || ent.nome entidade_recepcao,
               r.serie serie_recepcao,
               NULL data_faturamento,
               NULL sequencial_pedido,
               NULL nota_saida,
               NULL cliente,
               bo.data data_devolucao,
               bo.id_boletim_ocorrencia_dev,
               ne.nota_entrada,
               NULL data_estorno,
               '' usuario_estorno,
               '' motivo_estorno,
               L.ID_LOTE_ENTRADA,
               decode(pa.situacao, 'I', 'INCOMPLETO', 'E', 'ENCERRADO', 'C', 'COMPLETO') situacao_pallet,
               i.id_tabela_pcp,
               rpi.usuario usuario_requisicao,
               rp.data_movimento data_requisicao,
               rp.id_requisicao_produto numero_requisicao,
               l.codigo_sif,
               alm.codigo_almoxarifado || ' - ' || alm.nome almoxarifado,
               nvl(l.procedencia,
                   (SELECT max(nvl(decode(q.banda, 1, r.procedencia_final,
                                          nvl(r.procedencia_final_b, r.procedencia_final)),
                                   la.id_destino_abate))
                      FROM korva_pcp.quarteio q,
                           korva_pec.registro_abate r,
                           korva_pec.lote_abate la
                     WHERE q.id_lote_entrada = l.id_lote_entrada
                       AND q.data_estorno IS NULL
                       AND r.id_registro_abate = q.id_registro_abate
                       AND la.id_lote_abate = r.id_lote_abate)) id_destino_abate,
               nvl(l.data_abate, l.data_producao) data_abate
          FROM korva_pcp.lote_entrada l,
               korva_ven.produto p,
               korva_mat.material m,
               korva_pcp.parametro_lote pl,
               korva_pcp.pallet pa,
               korva_pcp.item_tabela_pcp i,
               korva_mat.Endereco_Almoxarifado e,
               korva_mat.camara c,
               korva_ven.item_recepcao_produto ir,
               korva_ven.recepcao_produto r,
               korva_ven.entidade ent,
               korva_ven.item_lote_devolucao ild,
               korva_ven.boletim_ocorrencia_dev_item boi,
               korva_ven.boletim_ocorrencia_dev bo,
               korva_mat.nota_entrada ne,
               korva_ven.requisicao_produto_item rpi,
               korva_ven.requisicao_produto rp,
               korva_mat.almoxarifado alm
         WHERE l.numero_caixa = :numero_caixa
           AND l.sequencial_produto = p.sequencial_produto
           AND p.codigo_material = m.codigo_material
           AND l.id_parametro_lote = pl.id_parametro_lote(+)
           AND l.id_pallet = pa.id_pallet(+)
           AND l.id_tabela_pcp = i.id_tabela_pcp(+)
           AND l.id_endereco_almoxarifado = e.id_endereco_almoxarifado(+)
           AND l.id_camara = c.id_camara(+)
           AND l.id_item_recepcao_produto = ir.id_item_recepcao_produto(+)
           AND ir.id_recepcao_produto = r.id_recepcao_produto(+)
           AND r.id_entidade = ent.id_entidade(+)
           AND l.id_item_lote_devolucao = ild.id_item_lote_devolucao(+)
           AND ild.id_boletim_ocorrencia_dev_item = boi.id_boletim_ocorrencia_dev_item(+)
           AND boi.id_boletim_ocorrencia_dev = bo.id_boletim_ocorrencia_dev(+)
           AND bo.sequencial_nota_entrada = ne.sequencial_nota_entrada(+)
           AND l.id_requisicao_produto_item = rpi.id_requisicao_produto_item(+)
           AND rpi.id_requisicao_produto = rp.id_requisicao_produto(+)
           AND l.codigo_almoxarifado = alm.codigo_almoxarifado
        UNION ALL
        SELECT l.numero_caixa,
               nvl(l.data_abate, l.data_producao) DATA_PRODUCAO,
               to_char(nvl(l.Data_Etiqueta, i.data_etiqueta), 'DD/MM/YYYY HH24:MI:SS') data_etiqueta,
               pl.numero_lote || ' - ' || pl.descricao numero_lote,
               l.data_validade,
               l.quantidade,
               l.tara_total,
               substr(p.codigo_produto || ' - ' || p.descricao, 1, 200) descricao,
               l.peso + l.tara_total PESO_BRUTO,
               l.peso PESO_LIQUIDO,
               decode(l.segunda_via, 1, '2ª VIA', '') SEGUNDA_VIA,
               l.sequencial_produto,
               m.codigo_almoxarifado,
               l.id_pallet,
               e.descricao endereco,
               c.descricao camara,
               l.usuario_cancelamento,
               l.data_cancelamento,
               r.data_recepcao,
               r.id_recepcao_produto,
               r.numero_nota_entrada nota_recepcao,
               ent.codigo_entidade || ' - ' || ent.nome entidade_recepcao,
               r.serie serie_recepcao,
               NULL data_faturamento,
               NULL sequencial_pedido,
               NULL nota_saida,
               NULL cliente,
               NULL data_devolucao,
               NULL id_boletim_ocorrencia_dev,
               NULL nota_entrada,
               trunc(l.data_estorno) data_estorno,
               l.usuario_estorno,
               l.id_motivo_estorno || ' - ' || me.descricao motivo_estorno,
               L.ID_LOTE_ENTRADA,
               decode(pa.situacao, 'I', 'INCOMPLETO', 'E', 'ENCERRADO', 'C', 'COMPLETO') situacao_pallet,
               i.id_tabela_pcp,
               rpi.usuario usuario_requisicao,
               rp.data_movimento data_requisicao,
               rp.id_requisicao_produto numero_requisicao,
               l.codigo_sif,
               alm.codigo_almoxarifado || ' - ' || alm.nome almoxarifado,
               NULL id_destino_abate,
               NULL data_abate
          FROM korva_pcp.lote_entrada_estorno l,
               korva_ven.produto p,
               korva_mat.material m,
               korva_pcp.parametro_lote pl,
               korva_pcp.pallet pa,
               korva_pcp.item_tabela_pcp i,
               korva_mat.Endereco_Almoxarifado e,
               korva_mat.camara c,
               korva_ven.item_recepcao_produto ir,
               korva_ven.recepcao_produto r,
               korva_ven.entidade ent,
               korva_ven.requisicao_produto_item rpi,
               korva_ven.requisicao_produto rp,
               korva_mat.almoxarifado alm,
               korva_pcp.motivo_estorno_producao me
         WHERE l.numero_caixa = :numero_caixa
           AND l.sequencial_produto = p.sequencial_produto
           AND p.codigo_material = m.codigo_material
           AND l.id_parametro_lote = pl.id_parametro_lote(+)
           AND l.id_pallet = pa.id_pallet(+)
           AND l.id_tabela_pcp = i.id_tabela_pcp(+)
           AND l.id_endereco_almoxarifado = e.id_endereco_almoxarifado(+)
           AND l.id_camara = c.id_camara(+)
           AND l.id_item_recepcao_produto = ir.id_item_recepcao_produto(+)
           AND ir.id_recepcao_produto = r.id_recepcao_produto(+)
           AND r.id_entidade = ent.id_entidade(+)
           AND l.id_requisicao_produto_item = rpi.id_requisicao_produto_item(+)
           AND rpi.id_requisicao_produto = rp.id_requisicao_produto(+)
           AND l.codigo_almoxarifado = alm.codigo_almoxarifado
           AND l.id_motivo_estorno = me.id_motivo_estorno(+)) TMP,
       KORVA_PEC.DESTINO_ABATE DA
 WHERE DA.ID_DESTINO_ABATE(+) = TMP.ID_DESTINO_ABATE
 ORDER BY TMP.DATA_ETIQUETA DESC
